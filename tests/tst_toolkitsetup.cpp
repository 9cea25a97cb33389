#include "app/toolkitsetup.h"

#include <QColor>
#include <QImage>
#include <QtTest>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

// Whether AddressSanitizer instruments this build; gcc and clang tell it
// differently.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool AddressSanitizer = true;
#else
constexpr bool AddressSanitizer = false;
#endif
#else
constexpr bool AddressSanitizer = false;
#endif

// The bytes of address space the process has mapped.
rlim_t mappedBytes()
{
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    statm >> pages;
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

// Whether a thread can start now.
bool threadStarts()
{
    pthread_t thread;
    if (pthread_create(&thread, nullptr, [](void *) -> void * { return nullptr; }, nullptr) != 0)
        return false;
    pthread_join(thread, nullptr);
    return true;
}

} // namespace

class TestToolkitSetup : public QObject
{
    Q_OBJECT

public:
    static void initMain() { setUpToolkit(); }

private slots:
    void imageConvertsWhereNoThreadStarts();
};

// The toolkit converts a large image in parts on its thread pool, and waits
// for them: the windows' icons, when a window is made. Where memory is so
// short that no thread can start (a dialog that first shows as a load nears
// the limit of the address space), the conversion still ends.
void TestToolkitSetup::imageConvertsWhereNoThreadStarts()
{
    if (AddressSanitizer)
        QSKIP("the sanitizer's own allocations need more room than the limit leaves");
    QImage image(512, 512, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    // Started while threads can start: a conversion that waits for ever
    // fails the test rather than hanging it.
    std::atomic<bool> converted{false};
    std::thread watchdog([&converted] {
        for (int i = 0; i < 200 && !converted; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!converted) {
            std::fputs("FAIL: the conversion waits for a thread that never started\n", stderr);
            std::_Exit(1);
        }
    });

    rlimit before;
    QCOMPARE(getrlimit(RLIMIT_AS, &before), 0);
    // Room for the converted image, not for a thread's stack.
    rlimit tight = before;
    tight.rlim_cur = mappedBytes() + (rlim_t(4) << 20);
    QCOMPARE(setrlimit(RLIMIT_AS, &tight), 0);
    const bool started = threadStarts();
    const QImage result = image.convertToFormat(QImage::Format_ARGB32);
    setrlimit(RLIMIT_AS, &before);
    converted = true;
    watchdog.join();

    QVERIFY2(!started, "a thread could still start under the limit: the test shows nothing");
    QCOMPARE(result.format(), QImage::Format_ARGB32);
    QCOMPARE(result.pixel(511, 511), QColor(Qt::red).rgba());
}

QTEST_MAIN(TestToolkitSetup)
#include "tst_toolkitsetup.moc"
