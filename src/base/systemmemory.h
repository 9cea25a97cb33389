#ifndef SYSTEMMEMORY_H
#define SYSTEMMEMORY_H

#include <QtGlobal>

// The memory the system could still give this program without swapping, in
// bytes, as the kernel estimates it; -1 where it does not say.
qint64 availableMemory();

#endif // SYSTEMMEMORY_H
