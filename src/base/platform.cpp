/*
 * Opens without blocking, checks the descriptor's type and only then hands it to the QFile, which
 * closes it from then on.
 */
#include "base/platform.h"

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>

bool openRegularFile(const QString &path, QFile *file)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    // Read first so that only O_NONBLOCK is dropped.
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags == -1
        || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0
        || !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}
