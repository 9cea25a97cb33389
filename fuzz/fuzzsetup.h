#ifndef FUZZSETUP_H
#define FUZZSETUP_H

// The start-up the fuzzers share, done once in LLVMFuzzerInitialize before
// the first input: the toolkit on the offscreen platform for those that
// drive widgets, and the locale's text as UTF-8 for those that read it.

#include <QApplication>
#include <QTextCodec>

// Makes the one application of the run, on the offscreen platform, named
// after the fuzzer's program. It is never torn down, so the arguments it
// keeps live as long as the program; libFuzzer's own are not handed to it,
// for it would take out of them the options it knows.
inline void startApplication(char *program)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char *argv[] = {program, nullptr};
    new QApplication(argc, argv);
}

// Takes the locale's text to be UTF-8, as on the desktops the program runs
// on, whatever locale the fuzzer itself was started in (often C): the byte
// path of the CSV reader is taken only there.
inline void useUtf8Locale()
{
    constexpr int Utf8Mib = 106;
    QTextCodec::setCodecForLocale(QTextCodec::codecForMib(Utf8Mib));
}

#endif // FUZZSETUP_H
