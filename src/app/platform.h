#ifndef PLATFORM_H
#define PLATFORM_H

// Whether the toolkit can reach a windowing system: a platform named with
// -platform or QT_QPA_PLATFORM, or an X11 or Wayland display in the
// environment. Without one the toolkit would abort at start-up.
bool displayAvailable(int argc, char **argv);

#endif // PLATFORM_H
