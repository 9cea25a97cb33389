// Redraw, frame, load and log-output costs, each as a ratio against a
// reference measured in the same run: the bare fill of the raster, the bare
// copy of the raster onto the backing store, the straightforward code.

#include "base/hugepages.h"
#include "base/parallel.h"
#include "base/pointtext.h"
#include "console/consolewindow.h"
#include "objects/csv/csvreader.h"
#include "objects/factormap.h"
#include "objects/parabola.h"
#include "objects/pointdata.h"
#include "reference.h"
#include "view/display.h"
#include "view/displaywidget.h"

#include <QApplication>
#include <QBackingStore>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int RasterWidth = 1920;
constexpr int RasterHeight = 1080;
constexpr int Black = int(0xFF000000u);

// What a scene's raster holds.
enum class Holds {
    Lattice, // the factor map and the 1000 parabolas
    LatticeAndSortedSet, // and ten million points sorted by x
    ScatteredSet, // points in random order over 100,000 x 100,000
    DenseSet, // points in random order, all inside the view
    BillionFile, // the points of the billion-line file, loaded and indexed
};

struct Scene
{
    const char *name;
    int scale;
    int resolution;
    int xOffset;
    int yOffset;
    Holds holds;
    // Of the point set, if any.
    std::size_t points;
};

// The origin at the centre of the raster.
constexpr int CentredX = -(RasterWidth / 2 - 1);
constexpr int CentredY = -(RasterHeight / 2);
// The middle of the scattered sets in the middle of the raster.
constexpr int MiddleX = 50000 - RasterWidth / 2;
constexpr int MiddleY = 50000 - RasterHeight / 2;

// The views of the redraw figures on a 1920 x 1080 raster.
const Scene scenes[] = {
    {"S1 initial view", 1, 0, 0, 0, Holds::Lattice, 0},
    {"S2 apexes", 1, 0, 0, 249500, Holds::Lattice, 0},
    {"S3 scale 8 at (250, 500)", 8, 0, 250 * 8 - RasterWidth / 2, 500 * 8 - RasterHeight / 2, Holds::Lattice, 0},
    {"S4 resolution 2 at scale 3", 3, 2, 0, 0, Holds::Lattice, 0},
    {"S5 10M sorted points, at their end", 1, 0, 5000000 - RasterWidth + 20, 0, Holds::LatticeAndSortedSet, 10'000'000},
    {"S6 scale 100000 at the origin", 100000, 0, 0, 0, Holds::Lattice, 0},
};
const Scene &hugeBlocks = scenes[std::size(scenes) - 1];

// The scenes of how the cost grows: with the zoom, with scattered points of
// which a few are in view, with dense points that all are.
const Scene zoomScenes[] = {
    {"Z1 scale 100, origin centred", 100, 0, CentredX, CentredY, Holds::Lattice, 0},
    {"Z2 scale 1000, origin centred", 1000, 0, CentredX, CentredY, Holds::Lattice, 0},
    {"Z3 scale 100000, origin centred", 100000, 0, CentredX, CentredY, Holds::Lattice, 0},
};
const Scene scatteredScenes[] = {
    {"P1 10M scattered points, middle", 1, 0, MiddleX, MiddleY, Holds::ScatteredSet, 10'000'000},
    {"P2 100M scattered points, middle", 1, 0, MiddleX, MiddleY, Holds::ScatteredSet, 100'000'000},
};
const Scene denseScenes[] = {
    {"D1 10M points in view", 1, 0, 0, 0, Holds::DenseSet, 10'000'000},
    {"D2 100M points in view", 1, 0, 0, 0, Holds::DenseSet, 100'000'000},
    {"D3 10M points in view, resolution 1, scale 3", 3, 1, 0, 0, Holds::DenseSet, 10'000'000},
    {"D4 100M points in view, resolution 1, scale 3", 3, 1, 0, 0, Holds::DenseSet, 100'000'000},
};

// The billion-point scenes, run only when asked for: the points of the file
// all in view, and a hundred thousand of them at resolution 2 in the middle.
const Scene billionScenes[] = {
    {"B 1e9 points in view", 1, 0, 0, 0, Holds::BillionFile, 1'000'000'000},
    {"B 1e9 points, resolution 2, middle", 1, 2, 96000 - RasterWidth / 2, 54000 - RasterHeight / 2 + 1,
     Holds::BillionFile, 1'000'000'000},
};

// The scenes of how the cost grows with the size of the set, unsorted,
// dense in view and scattered far and wide: from a thousand points to three
// hundred million, through the sizes where drawing changes its way.
std::vector<Scene> sizeScenes()
{
    static std::vector<std::string> names;
    const std::size_t sizes[] = {1000, 10000, 100000, 1000000, 2000000, 4000000, 10000000, 100000000, 300000000};
    std::vector<Scene> made;
    names.reserve(2 * std::size(sizes));
    for (const std::size_t size : sizes) {
        names.push_back("G " + std::to_string(size) + " points in view");
        made.push_back({names.back().c_str(), 1, 0, 0, 0, Holds::DenseSet, size});
        names.push_back("G " + std::to_string(size) + " scattered points, middle");
        made.push_back({names.back().c_str(), 1, 0, MiddleX, MiddleY, Holds::ScatteredSet, size});
    }
    return made;
}

// A fast generator of uniform floats in [low, high).
class Uniform
{
public:
    explicit Uniform(quint64 seed)
        : state(seed)
    {
    }
    float operator()(double low, double high)
    {
        state += 0x9E3779B97F4A7C15ull;
        quint64 z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return float(low + (high - low) * double(z >> 11) * 0x1.0p-53);
    }

private:
    quint64 state;
};

PointData *billionSet();

// The point sets of the scenes, by what they hold, their size and their zoom.
std::map<std::tuple<Holds, std::size_t, int, int>, PointData *> &sceneSets()
{
    static std::map<std::tuple<Holds, std::size_t, int, int>, PointData *> sets;
    return sets;
}

// Frees the scenes' sets; a scene after it makes its set again.
void dropSceneSets()
{
    for (auto &[key, data] : sceneSets())
        delete data;
    sceneSets().clear();
}

// The point set of a scene, made once for all the scenes that share it.
PointData *pointSet(const Scene &scene)
{
    if (scene.holds == Holds::BillionFile)
        return billionSet();
    PointData *&data = sceneSets()[{scene.holds, scene.points, scene.resolution, scene.scale}];
    if (data)
        return data;
    data = new PointData;
    const std::size_t count = scene.points;
    // Backed by huge pages where the kernel allows, as a loaded set is.
    data->points.reserve(count);
    adviseHugePagesWithin(data->points.data(), count * sizeof(DataPoint));
    Uniform uniform(count + std::size_t(scene.resolution));
    // Anywhere in view at the scene's zoom: one world unit is perUnit pixels.
    const double perUnit = std::pow(10.0, scene.resolution) * scene.scale;
    for (std::size_t i = 0; i < count; ++i) {
        switch (scene.holds) {
        case Holds::LatticeAndSortedSet:
            data->points.push_back({float(i) * 0.5f, float((qint64(i) * 7919) % RasterHeight)});
            break;
        case Holds::ScatteredSet:
            data->points.push_back({uniform(0, 100000), uniform(0, 100000)});
            break;
        case Holds::DenseSet:
            data->points.push_back({uniform(1 / perUnit, (RasterWidth - scene.scale) / perUnit),
                                    uniform(0, (RasterHeight - scene.scale) / perUnit)});
            break;
        case Holds::Lattice:
        case Holds::BillionFile:
            break;
        }
    }
    return data;
}

// A scene's raster at its view, with what it holds; the point set stays the
// scene's own and outlives the widget.
class SceneWidget
{
public:
    explicit SceneWidget(const Scene &scene)
        : scene(scene)
    {
        if (scene.holds == Holds::Lattice || scene.holds == Holds::LatticeAndSortedSet) {
            widget.displayObjects.append(new FactorMap);
            widget.displayObjects.append(parabolaFamily());
        }
        if (scene.holds != Holds::Lattice) {
            data = pointSet(scene);
            widget.displayObjects.append(data);
        }
        widget.display->resize(RasterWidth, RasterHeight);
        at(0);
    }
    ~SceneWidget()
    {
        widget.displayObjects.removeOne(data);
    }
    // At the scene's view panned by step pixels to the right.
    void at(int step)
    {
        Display *display = widget.display.get();
        display->scale = scene.scale;
        display->resolution = scene.resolution;
        display->xOffset = scene.xOffset + step;
        display->yOffset = scene.yOffset;
    }

    const Scene &scene;
    DisplayWidget widget;
    PointData *data = nullptr;
};

void fill(benchmark::State &state)
{
    Display display(RasterWidth, RasterHeight);
    for (auto _ : state) {
        display.fill(Black);
        benchmark::DoNotOptimize(display.image->constBits());
    }
}

// Every frame panned one pixel from the last, so that none can be reused.
void render(benchmark::State &state, const Scene &scene)
{
    SceneWidget s(scene);
    s.widget.render();
    int step = 0;
    for (auto _ : state) {
        s.at(++step & 1);
        s.widget.render();
        benchmark::DoNotOptimize(s.widget.display->image->constBits());
    }
}

// The first frame at the scene's zoom: the frame before it is at another.
void firstFrame(benchmark::State &state, const Scene &scene)
{
    SceneWidget s(scene);
    for (auto _ : state) {
        state.PauseTiming();
        s.widget.display->scale = scene.scale + 1;
        s.widget.render();
        s.at(0);
        state.ResumeTiming();
        s.widget.render();
        benchmark::DoNotOptimize(s.widget.display->image->constBits());
    }
}

// The walk of every point through setPoint in one pass, as a set was drawn
// before it was indexed: what a frame of a set wholly in view cost.
void walk(benchmark::State &state, const Scene &scene)
{
    SceneWidget s(scene);
    Display *display = s.widget.display.get();
    for (auto _ : state) {
        display->fill(Black);
        const Display::Pass pass(display);
        for (const DataPoint &p : s.data->points)
            display->setPoint(p.x, p.y);
        benchmark::DoNotOptimize(display->image->constBits());
    }
}

void renderReference(benchmark::State &state, const Scene &scene)
{
    SceneWidget s(scene);
    // Blocks at scale 100000 are far too large for the per-pixel loop.
    const auto write = scene.scale > 100 ? Reference::displaySetPoint : Reference::setPoint;
    for (auto _ : state) {
        Reference::render(&s.widget, write);
        benchmark::DoNotOptimize(s.widget.display->image->constBits());
    }
}

// The floor of a scene: the fill, then one store for each of the given
// pixels, by their offsets in the raster.
void storeFloor(benchmark::State &state, const std::vector<quint32> &offsets)
{
    Display display(RasterWidth, RasterHeight);
    for (auto _ : state) {
        display.fill(Black);
        auto *pixels = reinterpret_cast<QRgb *>(display.image->bits());
        for (const quint32 offset : offsets)
            pixels[offset] = 0xFFFFFFFFu;
        benchmark::DoNotOptimize(display.image->constBits());
    }
    state.counters["stores"] = double(offsets.size());
}

// The fill and one store for every pixel the scene lights.
void litFloor(benchmark::State &state, const Scene &scene)
{
    std::vector<quint32> offsets;
    {
        SceneWidget s(scene);
        s.widget.render();
        const QImage &image = *s.widget.display->image;
        for (int row = 0; row < image.height(); ++row) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(row));
            for (int column = 0; column < image.width(); ++column) {
                if (line[column] != QRgb(Black))
                    offsets.push_back(quint32(row * image.width() + column));
            }
        }
    }
    storeFloor(state, offsets);
}

// The fill and one store for every point in view, at its pixel (scale 1,
// resolution 0), in the order of the set.
void inViewFloor(benchmark::State &state, const Scene &scene)
{
    std::vector<quint32> offsets;
    for (const DataPoint &p : pointSet(scene)->points) {
        const double column = double(p.x) - scene.xOffset;
        const double row = double(RasterHeight) + (double(scene.yOffset) - double(p.y)) - 1.0;
        if (column >= 1.0 && column < RasterWidth && row >= 1.0 && row < RasterHeight)
            offsets.push_back(quint32(qint64(row) * RasterWidth + qint64(column)));
    }
    storeFloor(state, offsets);
}

// Counts the blocks that reach the raster, by the same arithmetic as the
// per-pixel reference loop.
int visibleBlockCount = 0;
void countVisibleBlock(Display *display, float x, float y, QRgb)
{
    const double p = std::pow(10.0, double(display->resolution));
    const double column = double(x) * p * display->scale - display->xOffset;
    const double row = double(display->height) + (double(display->yOffset) - double(y) * p * display->scale) - 1.0;
    if (!(column > -2147483649.0 && column < 2147483648.0 && row > -2147483649.0 && row < 2147483648.0))
        return;
    const qint64 c = qint64(column);
    const qint64 r = qint64(row);
    if (c + display->scale > 1 && c < display->width && r + display->scale > 1 && r < display->height)
        ++visibleBlockCount;
}

// The floor of a scene with huge blocks: the fill plus one fill-sized copy
// for every block that reaches the raster.
void blockFloor(benchmark::State &state, const Scene &scene)
{
    SceneWidget s(scene);
    visibleBlockCount = 0;
    Reference::render(&s.widget, countVisibleBlock);
    const int blocks = visibleBlockCount;
    Display display(RasterWidth, RasterHeight);
    QImage copy(RasterWidth, RasterHeight, QImage::Format_ARGB32);
    for (auto _ : state) {
        display.fill(Black);
        for (int i = 0; i < blocks; ++i) {
            std::memcpy(copy.bits(), display.image->constBits(), std::size_t(copy.sizeInBytes()));
            benchmark::DoNotOptimize(copy.constBits());
        }
    }
    state.SetLabel(std::to_string(blocks) + " visible blocks");
}

// A drag step at the initial view: the move event, the redraw, and the paint
// into the widget's backing store.
void frame(benchmark::State &state)
{
    SceneWidget s(scenes[0]);
    DisplayWidget *widget = &s.widget;
    widget->setFixedSize(RasterWidth, RasterHeight);
    widget->show();
    QCoreApplication::processEvents();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(500, 500), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    int step = 0;
    for (auto _ : state) {
        // Back and forth by one pixel, so the view stays at S1.
        QMouseEvent move(QEvent::MouseMove, QPointF(500 + (step++ & 1), 500), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &move);
        widget->repaint();
    }
}

// The floor of a frame: a bare fill and a bare copy of the raster onto an
// image of the backing store's format.
void frameFloor(benchmark::State &state)
{
    QWidget probe;
    probe.resize(64, 64);
    probe.show();
    QCoreApplication::processEvents();
    const auto *surface = dynamic_cast<QImage *>(probe.backingStore()->paintDevice());
    QImage target(RasterWidth, RasterHeight, surface ? surface->format() : QImage::Format_RGB32);
    Display display(RasterWidth, RasterHeight);
    for (auto _ : state) {
        display.fill(Black);
        QPainter painter(&target);
        painter.drawImage(0, 0, *display.image);
    }
    state.SetLabel(surface ? "backing store format" : "RGB32");
}

// A file of the load figures: at the path the variable named by pathVariable
// gives, kept there, or in a scratch folder for the run; written as
// write(file, lines) unless it exists, the count of lines from the variable
// named by linesVariable or else defaultLines.
template <typename Write>
QString benchFile(const char *pathVariable, const char *name, const char *linesVariable, long defaultLines, Write write)
{
    static QTemporaryDir dir;
    const QString path = qEnvironmentVariableIsSet(pathVariable) ? qEnvironmentVariable(pathVariable)
                                                                 : dir.filePath(QLatin1String(name));
    if (QFile::exists(path))
        return path;
    const long lines = qEnvironmentVariableIsSet(linesVariable) ? qEnvironmentVariableIntValue(linesVariable)
                                                                : defaultLines;
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "w");
    write(file, lines);
    std::fclose(file);
    return path;
}

// The CSV file of the load figures: x,y with four decimals, ten million lines
// (TALLYSCOPE_BENCH_LINES sets another count). It is made in a scratch folder,
// or at TALLYSCOPE_BENCH_CSV and kept there, unless that file exists.
QString csvPath()
{
    static const QString path = benchFile("TALLYSCOPE_BENCH_CSV", "points.csv", "TALLYSCOPE_BENCH_LINES", 10000000L,
                                          [](std::FILE *file, long lines) {
        for (long i = 0; i < lines; ++i)
            std::fprintf(file, "%.4f,%.4f\n", double(i) * 0.5 + 0.1234, double((i * 7919) % 100000) / 7.0);
    });
    return path;
}

template <typename Read>
void load(benchmark::State &state, Read read)
{
    const QString path = csvPath();
    std::size_t count = 0;
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        PointData data;
        read(&file, &data);
        count = data.points.size();
    }
    state.counters["points"] = double(count);
}

void loadFast(benchmark::State &state)
{
    load(state, [](QIODevice *device, PointData *data) { CsvReader::read(device, &data->points); });
}

// What a load does before its set joins the scene: indexes the points, and
// gathers them at the zoom of a canvas, here a small one at the initial view.
void prepare(PointData *data)
{
    Display display(16, 16);
    WorkControl control;
    data->prepare(display.snapshot(), display.resolution, &control);
}

// What a load does with a file: its points read into the set, which is
// then prepared.
void loadPrepared(const QString &path, PointData *data)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    CsvReader::read(&file, &data->points);
    prepare(data);
}

// Resets this process's peak memory to what it holds now; whether it could.
bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

void loadAndIndex(benchmark::State &state)
{
    load(state, [](QIODevice *device, PointData *data) {
        CsvReader::read(device, &data->points);
        prepare(data);
    });
}

void loadReference(benchmark::State &state)
{
    load(state, Reference::readCsv);
}

// The floor of a load: the same bytes read from the file in chunks of a
// megabyte, as the reader takes them, and nothing done with them.
void chunkedRead(benchmark::State &state)
{
    constexpr qint64 Chunk = 1 << 20;
    const QString path = csvPath();
    QByteArray buffer(int(Chunk), '\0');
    qint64 total = 0;
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        total = 0;
        for (qint64 n; (n = file.read(buffer.data(), Chunk)) > 0;)
            total += n;
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["MB"] = double(total) / (1024.0 * 1024.0);
}

// The unsorted file of the figures on every core: random points over
// 100,000 x 100,000 with three decimals, a hundred million lines
// (TALLYSCOPE_BENCH_UNSORTED_LINES sets another count), made the first time
// a figure needs it in a scratch folder, or at TALLYSCOPE_BENCH_UNSORTED_CSV
// and kept there, unless that file exists.
QString unsortedCsvPath()
{
    static const QString path = benchFile("TALLYSCOPE_BENCH_UNSORTED_CSV", "unsorted.csv",
                                          "TALLYSCOPE_BENCH_UNSORTED_LINES", 100000000L, [](std::FILE *file, long lines) {
        Uniform uniform(2024);
        for (long i = 0; i < lines; ++i)
            std::fprintf(file, "%.3f,%.3f\n", double(uniform(0, 100000)), double(uniform(0, 100000)));
    });
    return path;
}

// The load and the index of the unsorted file on the given number of the
// cores this process may use, all of them for 0: the threads a load starts
// take the affinity of the thread that starts them.
void unsortedLoadAndIndex(benchmark::State &state, int cores)
{
    const QString path = unsortedCsvPath();
    // Memory that the process has not had for a while faults in far more
    // slowly than memory it has just freed, the more so on every core at
    // once (a virtual machine's host fills it in): the sets that the scenes
    // hold, gigabytes, are freed, and one load, not timed, goes before the
    // figures, so that they compare the cores and not the memory's history.
    static bool warmedUp = false;
    if (!warmedUp) {
        dropSceneSets();
        PointData data;
        loadPrepared(path, &data);
        warmedUp = true;
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    cpu_set_t chosen = allowed;
    if (cores > 0) {
        CPU_ZERO(&chosen);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &chosen);
                ++taken;
            }
        }
    }
    sched_setaffinity(0, sizeof chosen, &chosen);
    std::size_t count = 0;
    for (auto _ : state) {
        PointData data;
        loadPrepared(path, &data);
        count = data.points.size();
    }
    sched_setaffinity(0, sizeof allowed, &allowed);
    state.counters["points"] = double(count);
    state.counters["cores"] = double(CPU_COUNT(&chosen));
}

// The straightforward parse of the unsorted file on one thread: the file read
// in chunks of a MiB, std::from_chars on each of the two fields of a line,
// the pair pushed back.
void fromCharsParse(benchmark::State &state)
{
    constexpr std::size_t Chunk = 1 << 20;
    const QString path = unsortedCsvPath();
    std::size_t count = 0;
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        std::vector<DataPoint> points;
        std::vector<char> buffer;
        std::size_t held = 0;
        for (;;) {
            buffer.resize(held + Chunk);
            const qint64 n = file.read(buffer.data() + held, qint64(Chunk));
            const bool atEnd = n <= 0;
            held += atEnd ? 0 : std::size_t(n);
            const char *p = buffer.data();
            const char *end = p + held;
            for (;;) {
                const char *newline = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)));
                if (!newline && !(atEnd && p < end))
                    break;
                const char *lineEnd = newline ? newline : end;
                DataPoint point{0, 0};
                const auto x = std::from_chars(p, lineEnd, point.x);
                if (x.ptr < lineEnd && *x.ptr == ',')
                    std::from_chars(x.ptr + 1, lineEnd, point.y);
                points.push_back(point);
                p = newline ? newline + 1 : end;
            }
            held = std::size_t(end - p);
            std::memmove(buffer.data(), p, held);
            if (atEnd)
                break;
        }
        count = points.size();
        benchmark::DoNotOptimize(points.data());
    }
    state.counters["points"] = double(count);
}

// The floor of a load of a file: its bytes read with read(2) in chunks of a
// MiB, and nothing done with them.
void plainRead(benchmark::State &state, QString (*pathOf)())
{
    constexpr std::size_t Chunk = 1 << 20;
    const QByteArray path = QFile::encodeName(pathOf());
    std::vector<char> buffer(Chunk);
    std::size_t total = 0;
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        total = 0;
        for (ssize_t n; (n = ::read(fd, buffer.data(), Chunk)) > 0;)
            total += std::size_t(n);
        ::close(fd);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["MB"] = double(total) / (1024.0 * 1024.0);
}

// Peak memory of a load, in a child process so that nothing else counts.
// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// The memory a load of the file adds at its peak, with its index, measured
// in a child process: its peak is reset to what it holds before the load
// (what it shares with this process included), and the figure is the rise
// above that, also as a share of the bound of 1.6 x the points + 30 MB.
void loadPeakMemory(benchmark::State &state, QString (*pathOf)())
{
    const QString path = pathOf();
    struct Measured
    {
        long riseKilobytes;
        std::size_t points;
    };
    for (auto _ : state) {
        int channel[2];
        if (pipe(channel) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = fork();
        if (child == 0) {
            const bool reset = resetPeakMemory();
            const long before = statusKilobytes("VmRSS");
            PointData data;
            loadPrepared(path, &data);
            const Measured measured = {reset && before >= 0 ? statusKilobytes("VmHWM") - before : -1, data.points.size()};
            const ssize_t written = write(channel[1], &measured, sizeof measured);
            _exit(written == sizeof measured ? 0 : 1);
        }
        close(channel[1]);
        Measured measured = {-1, 0};
        const ssize_t got = read(channel[0], &measured, sizeof measured);
        close(channel[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (got != sizeof measured || measured.riseKilobytes < 0) {
            state.SkipWithError("peak memory not measurable here");
            return;
        }
        const double peak = double(measured.riseKilobytes) / 1024.0;
        const double points = double(measured.points * sizeof(DataPoint)) / (1024.0 * 1024.0);
        state.counters["peak MB"] = peak;
        state.counters["points MB"] = points;
        state.counters["of bound"] = peak / (1.6 * points + 30.0);
    }
}

// The billion-line file: points in random order, all in view at the
// initial view, with three decimals; about 20 GB. It is made at
// TALLYSCOPE_BENCH_BILLION_CSV and kept there unless that file exists, and
// its figures run only when that variable is set.
// TALLYSCOPE_BENCH_BILLION_LINES sets another count.
QString billionCsvPath()
{
    static const QString path = benchFile("TALLYSCOPE_BENCH_BILLION_CSV", "billion.csv",
                                          "TALLYSCOPE_BENCH_BILLION_LINES", 1000000000L, [](std::FILE *file, long lines) {
        Uniform uniform(1000000000);
        std::vector<char> text(std::size_t(1) << 20);
        std::size_t held = 0;
        for (long i = 0; i < lines; ++i) {
            if (text.size() - held < 64) {
                std::fwrite(text.data(), 1, held, file);
                held = 0;
            }
            char *p = text.data() + held;
            char *const end = text.data() + text.size();
            p = std::to_chars(p, end, double(uniform(1, RasterWidth - 1)), std::chars_format::fixed, 3).ptr;
            *p++ = ',';
            p = std::to_chars(p, end, double(uniform(0, RasterHeight - 1)), std::chars_format::fixed, 3).ptr;
            *p++ = '\n';
            held = std::size_t(p - text.data());
        }
        std::fwrite(text.data(), 1, held, file);
    });
    return path;
}

PointData *&loadedBillion()
{
    static PointData *data = nullptr;
    return data;
}

// The load and the index of the billion-line file, once, on every core;
// its set stays for the billion-point scenes. The peak memory it adds is
// also given, as a share of the bound of 1.6 x the points + 30 MB.
void billionLoadAndIndex(benchmark::State &state)
{
    const QString path = billionCsvPath();
    for (auto _ : state) {
        delete loadedBillion();
        loadedBillion() = nullptr;
        const bool reset = resetPeakMemory();
        const long before = statusKilobytes("VmRSS");
        auto *data = new PointData;
        loadPrepared(path, data);
        loadedBillion() = data;
        const double points = double(data->points.size() * sizeof(DataPoint)) / (1024.0 * 1024.0);
        if (reset && before >= 0) {
            const double peak = double(statusKilobytes("VmHWM") - before) / 1024.0;
            state.counters["peak MB"] = peak;
            state.counters["of bound"] = peak / (1.6 * points + 30.0);
        }
        state.counters["points"] = double(data->points.size());
    }
}

PointData *billionSet()
{
    if (!loadedBillion()) {
        auto *data = new PointData;
        loadPrepared(billionCsvPath(), data);
        loadedBillion() = data;
    }
    return loadedBillion();
}

std::vector<DataPoint> dumpPoints()
{
    std::vector<DataPoint> points;
    for (int i = 0; i < 1000000; ++i)
        points.push_back({float(i) * 0.25f, float(i % 977) / 3.0f});
    return points;
}

// "dump" of a million points into a fresh console.
void dump(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        DisplayWidget canvas;
        ConsoleWindow console;
        linkConsole(&console, &canvas);
        console.init();
        auto *data = new PointData;
        data->points = dumpPoints();
        canvas.displayObjects.append(data);
        console.findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(QStringLiteral("dump"));
        const long before = statusKilobytes("VmRSS");
        state.ResumeTiming();
        QMetaObject::invokeMethod(&console, "on_lineEdit_returnPressed");
        state.PauseTiming();
        // What the log holds for each line it was given.
        const long after = statusKilobytes("VmRSS");
        if (before >= 0 && after >= 0)
            state.counters["log bytes a line"] = double(after - before) * 1024.0 / double(data->points.size());
        state.ResumeTiming();
    }
}

// The same text appended in one call to a plain-text log.
void dumpFloor(benchmark::State &state)
{
    QString text;
    for (const DataPoint &point : dumpPoints())
        text += pointText(point.x, point.y);
    for (auto _ : state) {
        state.PauseTiming();
        QPlainTextEdit log;
        state.ResumeTiming();
        log.moveCursor(QTextCursor::End);
        log.insertPlainText(text);
    }
}

// Collects the mean time per iteration of every run, for the ratio table,
// the name of every benchmark reported and the error of each that failed.
class Collector : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const std::string name = nameWithoutIterations(run.run_name.str());
            ran.insert(name);
            // The last repetition's time, or the mean of them all where only
            // the aggregates are reported.
            if (run.error_occurred)
                errors[name] = run.error_message;
            else if (run.run_type == Run::RT_Iteration || (run.aggregate_name == "mean" && !seconds.count(name)))
                seconds[name] = run.GetAdjustedRealTime() / 1e9 * multiplier(run.time_unit);
        }
    }
    // "load/iterations:3" is "load" to the ratios.
    static std::string nameWithoutIterations(const std::string &name)
    {
        const auto suffix = name.find("/iterations:");
        return suffix == std::string::npos ? name : name.substr(0, suffix);
    }
    static double multiplier(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond: return 1;
        case benchmark::kMicrosecond: return 1e3;
        case benchmark::kMillisecond: return 1e6;
        default: return 1e9;
        }
    }
    std::map<std::string, double> seconds;
    std::map<std::string, std::string> errors;
    // Every benchmark reported, failed or not.
    std::set<std::string> ran;
};

constexpr const char *LeftOut = "was left out by the filter";

// Why a benchmark that a ratio names has no time to divide, or nothing when
// it has one. Every benchmark that the filter selects is reported, even one
// that fails, so a benchmark registered but not reported is one the filter
// left out (all of them are when the benchmarks are only listed), and a name
// not registered is a mistake in the table.
std::string missing(const Collector &c, const std::set<std::string> &registered, const std::string &name)
{
    const auto time = c.seconds.find(name);
    if (time != c.seconds.end())
        return time->second > 0 ? std::string() : "took no time";
    const auto error = c.errors.find(name);
    if (error != c.errors.end())
        return "failed: " + error->second;
    if (c.ran.count(name))
        return "reported no time of its own";
    if (registered.count(name))
        return LeftOut;
    return "is not registered";
}

// Prints the ratio of the times of two benchmarks. A ratio that cannot be
// made is reported on stderr, each missing benchmark by name, and counts as a
// failure; only one whose benchmarks the filter both left out is skipped
// without a word, as one the run was not asked for. A filter that keeps one
// benchmark of a ratio and leaves out the other fails that ratio, naming the
// one left out. Returns false on a failure.
bool printRatio(const Collector &c, const std::set<std::string> &registered, const std::string &what,
                const std::string &of, const std::string &to, const char *goal)
{
    const std::string ofMissing = missing(c, registered, of);
    const std::string toMissing = missing(c, registered, to);
    if (ofMissing.empty() && toMissing.empty()) {
        std::printf("%-58s %8.3f   (goal %s)\n", what.c_str(), c.seconds.at(of) / c.seconds.at(to), goal);
        return true;
    }
    if (ofMissing == LeftOut && toMissing == LeftOut)
        return true;
    std::fflush(stdout);
    for (const auto &[name, why] : {std::pair(of, ofMissing), std::pair(to, toMissing)}) {
        if (!why.empty())
            std::fprintf(stderr, "ratio \"%s\": benchmark \"%s\" %s\n", what.c_str(), name.c_str(), why.c_str());
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // Every name registered, for the ratio table to tell a benchmark the
    // filter left out from a name that is none.
    std::set<std::string> registered;
    const auto registerBenchmark = [&registered](const std::string &name, auto &&...arguments) {
        registered.insert(name);
        return benchmark::RegisterBenchmark(name.c_str(), arguments...);
    };
    const auto add = [&registerBenchmark](const std::string &name, auto function, const Scene &scene) {
        registerBenchmark(name + "/" + scene.name, function, scene)->Unit(benchmark::kMicrosecond);
    };
    registerBenchmark("fill", fill)->Unit(benchmark::kMicrosecond);
    for (const Scene &scene : scenes) {
        add("render", render, scene);
        add("reference render", renderReference, scene);
    }
    add("block floor", blockFloor, hugeBlocks);
    for (const Scene &scene : zoomScenes) {
        add("render", render, scene);
        add("lit floor", litFloor, scene);
    }
    for (const Scene &scene : scatteredScenes) {
        add("render", render, scene);
        add("in-view floor", inViewFloor, scene);
    }
    for (const Scene &scene : denseScenes) {
        add("render", render, scene);
        add("lit floor", litFloor, scene);
        add("first frame", firstFrame, scene);
        add("walk", walk, scene);
    }
    const std::vector<Scene> growth = sizeScenes();
    for (const Scene &scene : growth) {
        add("render", render, scene);
        add("lit floor", litFloor, scene);
        add("first frame", firstFrame, scene);
    }
    registerBenchmark("frame", frame)->Unit(benchmark::kMicrosecond);
    registerBenchmark("frame floor", frameFloor)->Unit(benchmark::kMicrosecond);
    registerBenchmark("load", loadFast)->Unit(benchmark::kMillisecond)->Iterations(3);
    registerBenchmark("load and index", loadAndIndex)->Unit(benchmark::kMillisecond)->Iterations(3);
    registerBenchmark("chunked read", chunkedRead)->Unit(benchmark::kMillisecond)->Iterations(3);
    registerBenchmark("reference load", loadReference)->Unit(benchmark::kMillisecond)->Iterations(1);
    registerBenchmark("load peak memory", loadPeakMemory, csvPath)->Unit(benchmark::kMillisecond)->Iterations(1);
    registerBenchmark("unsorted load peak memory", loadPeakMemory, unsortedCsvPath)
        ->Unit(benchmark::kMillisecond)->Iterations(1);
    registerBenchmark("unsorted load and index", unsortedLoadAndIndex, 0)
        ->Unit(benchmark::kMillisecond)->Iterations(2);
    registerBenchmark("unsorted load and index on 2 cores", unsortedLoadAndIndex, 2)
        ->Unit(benchmark::kMillisecond)->Iterations(1);
    registerBenchmark("unsorted from_chars parse", fromCharsParse)->Unit(benchmark::kMillisecond)->Iterations(1);
    registerBenchmark("unsorted read(2)", plainRead, unsortedCsvPath)->Unit(benchmark::kMillisecond)->Iterations(3);
    const bool billion = qEnvironmentVariableIsSet("TALLYSCOPE_BENCH_BILLION_CSV");
    if (billion) {
        registerBenchmark("B load and index", billionLoadAndIndex)->Unit(benchmark::kMillisecond)->Iterations(1);
        registerBenchmark("B read(2)", plainRead, billionCsvPath)->Unit(benchmark::kMillisecond)->Iterations(1);
        for (const Scene &scene : billionScenes) {
            add("render", render, scene);
            add("lit floor", litFloor, scene);
            add("first frame", firstFrame, scene);
        }
    }
    registerBenchmark("dump", dump)->Unit(benchmark::kMillisecond)->Iterations(2);
    registerBenchmark("dump floor", dumpFloor)->Unit(benchmark::kMillisecond)->Iterations(2);

    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    std::printf("\n%-58s %8s\n", "ratio", "value");
    // A ratio that cannot be made fails the run, once the whole table is out.
    bool complete = true;
    const auto ratio = [&](const std::string &what, const std::string &of, const std::string &to, const char *goal) {
        complete = printRatio(collector, registered, what, of, to, goal) && complete;
    };
    const auto of = [](const char *what, const Scene &scene) { return std::string(what) + "/" + scene.name; };
    for (const Scene &scene : scenes) {
        ratio(std::string(scene.name) + " / fill", of("render", scene), "fill",
              &scene == &hugeBlocks ? "none, see the block floor" : &scene == &scenes[0] ? "<= 2" : "<= 3");
        ratio(std::string(scene.name) + " / straightforward", of("render", scene),
              of("reference render", scene),
              &scene == &hugeBlocks ? "none, its blocks go through the real setPoint" : "none");
    }
    ratio("S6 / (fill + copy per visible block)", of("render", hugeBlocks), of("block floor", hugeBlocks),
          "<= 1");
    for (const Scene &scene : zoomScenes)
        ratio(std::string(scene.name) + " / (fill + lit stores)", of("render", scene), of("lit floor", scene), "<= 3");
    for (const Scene &scene : scatteredScenes)
        ratio(std::string(scene.name) + " / (fill + in-view stores)", of("render", scene), of("in-view floor", scene), "<= 3");
    for (const Scene &scene : denseScenes) {
        ratio(std::string(scene.name) + " / (fill + lit stores)", of("render", scene), of("lit floor", scene), "<= 10");
        ratio(std::string(scene.name) + ", first frame / walk", of("first frame", scene), of("walk", scene), "<= 1");
    }
    for (const Scene &scene : growth) {
        // Every lit pixel has a point in view: the lit pixels are the fewer.
        ratio(std::string(scene.name) + " / (fill + lit stores)", of("render", scene), of("lit floor", scene),
              "<= 3");
        ratio(std::string(scene.name) + ", first frame / (fill + lit stores)", of("first frame", scene),
              of("lit floor", scene), "none");
    }
    ratio("frame / (fill + copy)", "frame", "frame floor", "<= 1.5");
    ratio("straightforward load / load", "reference load", "load", ">= 10");
    ratio("load / chunked read", "load", "chunked read", "none");
    ratio("(load + index) / chunked read", "load and index", "chunked read", "<= 10");
    const int cores = std::max(1, QThread::idealThreadCount());
    const std::string everyCoreGoal = cores >= 8 ? "<= 0.2" : "<= 1.6 / " + std::to_string(cores) + " cores";
    ratio("unsorted (load + index) / one-thread from_chars parse", "unsorted load and index",
          "unsorted from_chars parse", everyCoreGoal.c_str());
    ratio("unsorted (load + index) / read(2)", "unsorted load and index", "unsorted read(2)", "none");
    ratio("unsorted (load + index), 2 cores / every core", "unsorted load and index on 2 cores",
          "unsorted load and index", cores >= 8 ? ">= 3" : "none");
    ratio("dump / one-call plain-text append", "dump", "dump floor", "<= 2");
    if (billion) {
        ratio("B (load + index) / read(2)", "B load and index", "B read(2)", "none");
        for (const Scene &scene : billionScenes) {
            ratio(std::string(scene.name) + " / (fill + lit stores)", of("render", scene),
                  of("lit floor", scene), "<= 3");
            ratio(std::string(scene.name) + ", first frame / (fill + lit stores)", of("first frame", scene),
                  of("lit floor", scene), "none");
        }
    }
    benchmark::Shutdown();
    return complete ? 0 : 1;
}
