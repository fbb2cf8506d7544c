// Cost of play on the real window: one turn and one frame move, each from
// the key release to the end of the repaint it causes, with the area that
// is repainted and the heap blocks of 4 KiB or more asked for on the way
// (a picture of any size the game uses needs more than that).
//
// Prints one JSON object. Runs on Qt's offscreen platform unless
// QT_QPA_PLATFORM says otherwise.
// With --instructions, run under callgrind with collection off, it counts
// only each measured release and its repaint, and dumps the turns' and the
// frame moves' counts apart (parts "turns" and "moves").
// Usage: bench-play [--iterations N] [--trace-allocs] [--instructions]
#include "AllocCounter.h"
#include "Puzzle.h"
#include "QtKit.h"
#include "Startup.h"
#include "Unit1.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define PATAMOKO_HAVE_CALLGRIND 1
#else
#define PATAMOKO_HAVE_CALLGRIND 0
#endif

#include <cxxabi.h>
#include <dirent.h>
#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace patamoko;
using Clock = std::chrono::steady_clock;
using qtkit::Widget;

namespace {

// Records paint events without allocating: the rectangles go into a fixed
// buffer, in window coordinates, and are merged after the measurement.
class PaintRecorder final : public QObject {
public:
    struct Entry {
        QWidget* widget;
        QRect rect;
    };

    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* widget = static_cast<QWidget*>(object);
            const QPoint offset =
                widget == Widget(Form1) ? QPoint() : widget->mapTo(Widget(Form1), QPoint());
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) {
                if (count < entries.size())
                    entries[count] = {widget, r.translated(offset)};
                ++count;
            }
            ++events;
        }
        return false;
    }

    void Reset() {
        count = 0;
        events = 0;
    }
    bool Overflowed() const { return count > entries.size(); }
    QRegion Region() const {
        QRegion region;
        for (std::size_t i = 0; i < std::min(count, entries.size()); ++i)
            region += entries[i].rect;
        return region;
    }
    // Names of the components that painted outside `allowed` (all that
    // painted, with an empty region).
    QStringList Outside(const QRegion& allowed) const {
        QStringList names;
        for (std::size_t i = 0; i < std::min(count, entries.size()); ++i) {
            if (!(QRegion(entries[i].rect) - allowed).isEmpty()) {
                const QWidget* w = entries[i].widget;
                const QString name = w->objectName().isEmpty()
                                         ? QString::fromLatin1(w->metaObject()->className())
                                         : w->objectName();
                if (!names.contains(name))
                    names << name;
            }
        }
        return names;
    }

    std::array<Entry, 4096> entries{};
    std::size_t count = 0;
    int events = 0;
};

PaintRecorder* recorder = nullptr;

// Delivers what is pending until two passes in a row paint nothing; returns
// the time at which the last pass that painted ended.
Clock::time_point Drain(Clock::time_point lastPaint) {
    int quiet = 0;
    for (int pass = 0; pass < 200 && quiet < 2; ++pass) {
        const std::size_t before = recorder->count;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (recorder->count != before) {
            lastPaint = Clock::now();
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return lastPaint;
}

void DrainUnmeasured() {
    Drain(Clock::now());
    recorder->Reset();
}

void KeypadPress(int digit) {
    QTest::keyPress(Widget(Form1)->windowHandle(), Qt::Key(Qt::Key_0 + digit), Qt::KeypadModifier);
}
void KeypadRelease(int digit) {
    QTest::keyRelease(Widget(Form1)->windowHandle(), Qt::Key(Qt::Key_0 + digit),
                      Qt::KeypadModifier);
}

int RegionArea(const QRegion& region) {
    int area = 0;
    for (const QRect& r : region)
        area += r.width() * r.height();
    return area;
}

QJsonArray RectsJson(const QRegion& region) {
    QJsonArray rects;
    for (const QRect& r : region)
        rects.append(QJsonArray{r.x(), r.y(), r.width(), r.height()});
    return rects;
}

QRect Bounds(const QRegion& region) {
    return region.boundingRect();
}

std::string Demangled(const char* name) {
    int status = 0;
    char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = status == 0 && d ? d : name;
    std::free(d);
    return out.substr(0, out.find('('));
}

// Sorts the big blocks of the last armed span: a block is a picture's when
// any caller on its stack is a function of QImage, QPixmap, their platform
// backing, QIcon or QImageReader (so creating, copying, converting, scaling
// and decoding pictures all count). Others are named by their nearest
// exported Qt caller.
struct BlockSorter {
    uint64_t pictureBlocks = 0;
    uint64_t sortedBlocks = 0;
    std::map<std::string, uint64_t> sources;
    std::map<void*, Dl_info> symbols; // dladdr is slow

    const Dl_info& Symbol(void* address) {
        auto it = symbols.find(address);
        if (it == symbols.end()) {
            Dl_info info{};
            if (!dladdr(address, &info))
                info = Dl_info{};
            it = symbols.emplace(address, info).first;
        }
        return it->second;
    }

    void Take() {
        static const char* const pictureCode[] = {"_ZN6QImage",
                                                  "_ZNK6QImage",
                                                  "_ZN7QPixmap",
                                                  "_ZNK7QPixmap",
                                                  "_ZN15QPlatformPixmap",
                                                  "_ZNK15QPlatformPixmap",
                                                  "_ZN21QRasterPlatformPixmap",
                                                  "_ZN5QIcon",
                                                  "_ZNK5QIcon",
                                                  "_ZN12QImageReader",
                                                  "_ZNK12QImageReader",
                                                  "_ZN15QImageIOHandler"};
        for (int i = 0; i < alloccounter::KeptCount(); ++i) {
            const alloccounter::KeptBlock& b = alloccounter::Kept(i);
            bool picture = false;
            std::string source;
            for (int f = 1; f < b.depth; ++f) {
                const Dl_info& info = Symbol(b.frames[f]);
                if (!info.dli_sname)
                    continue;
                const char* name = info.dli_sname;
                for (const char* p : pictureCode)
                    picture = picture || std::strstr(name, p) != nullptr;
                if (source.empty() && info.dli_fname && std::strstr(info.dli_fname, "libQt6"))
                    source = Demangled(name);
            }
            ++sortedBlocks;
            if (picture)
                ++pictureBlocks;
            ++sources[(source.empty() ? std::string("?") : source) + " (" + std::to_string(b.size) +
                      " bytes)"];
        }
    }
};

struct Sample {
    double micros;    // < 0: not timed (stacks were kept)
    double cpuMicros; // the process's CPU time, all threads
    alloccounter::Counts allocs;
};

// Every tenth measured iteration keeps the stacks of its big blocks to tell
// where they come from; keeping them is slow, so that one is not timed.
inline bool KeepsStacks(int measured) {
    return measured % 10 == 0;
}
// Runs `action` with the heap counter armed and times it until the event
// loop has no painting left to do.
struct Measured {
    double micros;
    double cpuMicros;
    alloccounter::Counts counts;
};

double ProcessCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}
// Under callgrind (run with collection off) the measured spans are counted.
struct Counter {
    bool on = false;
    void Toggle() const {
#if PATAMOKO_HAVE_CALLGRIND
        if (on)
            CALLGRIND_TOGGLE_COLLECT;
#endif
    }
    // Ends a part: its counts go into a dump of their own, named `part`.
    void Dump(const char* part) const {
#if PATAMOKO_HAVE_CALLGRIND
        if (on) {
            CALLGRIND_DUMP_STATS_AT(part);
            CALLGRIND_ZERO_STATS;
        }
#else
        (void)part;
#endif
    }
};

template <typename Action>
Measured Measure(const PaintRecorder& rec, bool keepStacks, bool trace, Action&& action,
                 const Counter& counter = {}) {
    alloccounter::Arm(keepStacks, trace);
    const double cpu0 = ProcessCpuMicros();
    const auto t0 = Clock::now();
    counter.Toggle();
    action();
    const auto t1 = Drain(rec.count ? Clock::now() : t0);
    counter.Toggle();
    const double cpu1 = ProcessCpuMicros();
    const alloccounter::Counts counts = alloccounter::Disarm();
    return {std::chrono::duration<double, std::micro>(t1 - t0).count(), cpu1 - cpu0, counts};
}

// What the measured iterations of one kind of action add up to.
struct Tally {
    std::vector<Sample> samples;
    QRegion repainted, allowed;
    QStringList outside, painters;
    BlockSorter blocks;
    int events = 0;
    bool overflowed = false;

    // One measured iteration: its time (< 0 when not timed), its heap
    // blocks, and what `rec` saw painted against what it was allowed to.
    void Add(PaintRecorder& rec, const QRegion& allowedNow, double micros, double cpuMicros,
             const alloccounter::Counts& counts) {
        blocks.Take();
        samples.push_back({micros, cpuMicros, counts});
        if (samples.size() == 1)
            painters = rec.Outside(QRegion());
        repainted += rec.Region();
        allowed += allowedNow;
        for (const QString& n : rec.Outside(allowedNow))
            if (!outside.contains(n))
                outside << n;
        events += rec.events;
        overflowed = overflowed || rec.Overflowed();
        rec.Reset();
    }
};

QJsonObject Summary(const Tally& tally) {
    const std::vector<Sample>& samples = tally.samples;
    const QRegion& repainted = tally.repainted;
    const QRegion& allowed = tally.allowed;
    const BlockSorter& blocks = tally.blocks;
    std::vector<double> t, cpu;
    uint64_t big = 0, bigBytes = 0, all = 0;
    std::size_t largest = 0;
    for (const Sample& s : samples) {
        if (s.micros >= 0) {
            t.push_back(s.micros);
            cpu.push_back(s.cpuMicros);
        }
        big += s.allocs.big;
        bigBytes += s.allocs.bigBytes;
        all += s.allocs.all;
        largest = std::max(largest, s.allocs.largest);
    }
    std::sort(t.begin(), t.end());
    std::sort(cpu.begin(), cpu.end());
    const auto at = [&](double q) { return t[static_cast<std::size_t>(q * double(t.size() - 1))]; };
    const QRegion excess = repainted - allowed;
    const QRect b = Bounds(repainted);
    return QJsonObject{
        {"iterations", int(samples.size())},
        {"timed_iterations", int(t.size())},
        {"median_us", at(0.5)},
        {"p90_us", at(0.9)},
        {"min_us", t.front()},
        {"max_us", t.back()},
        {"cpu_median_us", cpu[cpu.size() / 2]},
        {"repainted_area", RegionArea(repainted)},
        {"repainted_bounds", QJsonArray{b.x(), b.y(), b.width(), b.height()}},
        {"repainted_rects", RectsJson(repainted)},
        {"allowed_area", RegionArea(allowed)},
        {"allowed_rects", RectsJson(allowed)},
        {"excess_area", RegionArea(excess)},
        {"excess_rects", RectsJson(excess)},
        {"painted_outside", QJsonArray::fromStringList(tally.outside)},
        {"painted_components", QJsonArray::fromStringList(tally.painters)},
        {"paint_events_per_iteration", double(tally.events) / double(samples.size())},
        {"recorder_overflow", tally.overflowed},
        {"big_allocs", double(big)},
        {"big_alloc_bytes", double(bigBytes)},
        {"largest_alloc", double(largest)},
        {"allocs_per_iteration", double(all) / double(samples.size())},
        {"picture_blocks", double(blocks.pictureBlocks)},
        {"sorted_blocks", double(blocks.sortedBlocks)},
        {"big_alloc_sources",
         [&] {
             QJsonObject o;
             for (const auto& [name, n] : blocks.sources)
                 o.insert(QString::fromStdString(name), double(n));
             return o;
         }()},
    };
}

// The stage and frame position where one clockwise turn changes the most
// cells, among those where neither that turn nor the counter-clockwise
// one back reaches the goal, so no clear notice interrupts the
// measurement. Loads that stage.
struct TurnPlace {
    int stage = -1;
    int pos = 0;
    int changed = 0;
};

TurnPlace PickTurnPlace() {
    TurnPlace best;
    for (int stage = 0; stage < StageCount; ++stage) {
        LoadStage(stage);
        for (int pos = 1; pos <= 9; ++pos) {
            Cells turned = PuzzleState.Board;
            TurnCells(turned, pos, TurnCW);
            int changed = 0;
            for (int k = 0; k < CellCount; ++k)
                changed += turned[k] != PuzzleState.Board[k];
            if (turned != PuzzleState.Goal && PuzzleState.Board != PuzzleState.Goal &&
                changed > best.changed)
                best = {stage, pos, changed};
        }
    }
    LoadStage(best.stage < 0 ? 0 : best.stage);
    return best;
}

// Moves the frame to `pos` with keypad keys, unmeasured.
void MoveFrameTo(int pos) {
    for (int guard = 0; WakuPos != pos && guard < 8; ++guard) {
        const int col = (pos - 1) % 3, row = (pos - 1) / 3;
        const int curCol = (WakuPos - 1) % 3, curRow = (WakuPos - 1) / 3;
        const int digit = col < curCol ? 1 : col > curCol ? 3 : row > curRow ? 5 : 2;
        KeypadPress(digit);
        KeypadRelease(digit);
        DrainUnmeasured();
    }
}

long ResidentKiB() {
    FILE* f = std::fopen("/proc/self/status", "r");
    long kib = -1;
    char line[256];
    while (f && std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld", &kib) == 1)
            break;
    if (f)
        std::fclose(f);
    return kib;
}

int Threads() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "bench-play: %s\n", what);
    std::exit(1);
}

struct Options {
    int iterations = 300;
    bool traceAllocs = false;
    bool instructions = false; // under callgrind: count only the measured spans
};

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--iterations") && i + 1 < argc)
            o.iterations = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--trace-allocs"))
            o.traceAllocs = true;
        else if (!std::strcmp(argv[i], "--instructions"))
            o.instructions = true;
        else
            Fail("usage: bench-play [--iterations N] [--trace-allocs] [--instructions]");
    }
#if !PATAMOKO_HAVE_CALLGRIND
    if (o.instructions)
        Fail("built without valgrind's callgrind.h: no instruction counts");
#endif
    return o;
}

// The program's own start-up steps, timed one by one, up to the first frame.
QJsonArray StartUp(const char* program, std::unique_ptr<TApplication>& app) {
    QJsonArray phases;
    auto phaseStart = Clock::now();
    const auto phase = [&](const char* name) {
        const auto now = Clock::now();
        phases.append(
            QJsonObject{{"name", name},
                        {"ms", std::chrono::duration<double, std::milli>(now - phaseStart).count()},
                        {"rss_kib", double(ResidentKiB())},
                        {"threads", Threads()}});
        phaseStart = Clock::now();
    };
    app = std::make_unique<TApplication>(program);
    phase("application object");
    SetUpApplication();
    phase("title and icon");
    Application->CreateForm(Form1);
    phase("CreateForm: 72 components, pictures, FormCreate");
    Widget(Form1)->show();
    Widget(Form1)->activateWindow();
    if (!QTest::qWaitForWindowActive(Widget(Form1)))
        Fail("the window did not become active");
    phase("show until the first frame is up");
    return phases;
}

struct Run {
    const Options& options;
    PaintRecorder& rec;
    Counter counter;
    static constexpr int warmup = 20;

    // A measured release is counted, without the heap blocks' call stacks.
    Measured Release(int digit, bool measured, bool keep, bool trace) {
        if (counter.on)
            return Measure(
                rec, false, false, [digit] { KeypadRelease(digit); },
                measured ? counter : Counter{});
        return Measure(rec, keep, trace, [digit] { KeypadRelease(digit); });
    }

    // Keypad 6 (clockwise) and 4 (counter-clockwise) in turn, so the board
    // goes back and forth between two states.
    Tally Turns(const TurnPlace& place) {
        MoveFrameTo(place.pos);
        Tally turns;
        for (int i = 0; i < warmup + options.iterations; ++i) {
            const int digit = (i % 2 == 0) ? 6 : 4;
            if (digit == 6 && PuzzleState.MoveCount >= MaxMoveCount - 2) {
                LoadStage(place.stage); // the counter back to 0, outside the measurement
                DrainUnmeasured();
            }
            KeypadPress(digit);
            DrainUnmeasured();
            const int32_t before = PuzzleState.MoveCount;
            const Cells boardBefore = PuzzleState.Board;
            const QRegion allowed =
                QRegion(Widget(Form1->Waku)->geometry()) + QRegion(Widget(Form1->Te)->geometry());
            const bool measured = i >= warmup;
            const bool keep = measured && KeepsStacks(i - warmup);
            const Measured m = Release(digit, measured, keep, options.traceAllocs && i == warmup);
            if (PuzzleState.MoveCount != before + 1 || PuzzleState.Board == boardBefore)
                Fail("the keypad did not turn the block");
            if (!measured) {
                rec.Reset();
                continue;
            }
            turns.Add(rec, allowed, keep ? -1.0 : m.micros, m.cpuMicros, m.counts);
        }
        return turns;
    }

    // Keypad 3 and 1, right and left between two places.
    Tally Moves() {
        MoveFrameTo(7);
        Tally moves;
        for (int i = 0; i < warmup + options.iterations; ++i) {
            const int digit = (i % 2 == 0) ? 3 : 1;
            KeypadPress(digit);
            DrainUnmeasured();
            const int32_t before = WakuPos;
            const QRect oldPlace = Widget(Form1->Waku)->geometry();
            const bool measured = i >= warmup;
            const bool keep = measured && KeepsStacks(i - warmup);
            const Measured m = Release(digit, measured, keep, options.traceAllocs && i == warmup);
            const QRect newPlace = Widget(Form1->Waku)->geometry();
            if (WakuPos == before || newPlace == oldPlace)
                Fail("the keypad did not move the frame");
            if (!measured) {
                rec.Reset();
                continue;
            }
            moves.Add(rec, QRegion(oldPlace) + QRegion(newPlace), keep ? -1.0 : m.micros,
                      m.cpuMicros, m.counts);
        }
        return moves;
    }

    // One half of a turn apart, to tell where its time goes: median time
    // and big heap blocks per iteration.
    QJsonObject Part(const std::function<void(int)>& change) {
        std::vector<double> t;
        uint64_t big = 0;
        for (int i = 0; i < warmup + options.iterations; ++i) {
            const Measured m = Measure(rec, false, false, [&] { change(i); });
            if (rec.count == 0)
                Fail("a part of the turn painted nothing");
            rec.Reset();
            if (i >= warmup) {
                t.push_back(m.micros);
                big += m.counts.big;
            }
        }
        std::sort(t.begin(), t.end());
        return QJsonObject{{"median_us", t[t.size() / 2]},
                           {"big_allocs_per_iteration", double(big) / double(options.iterations)}};
    }

    // The turn counter's new caption alone, and the block's cells alone.
    void AddParts(QJsonObject& turnSummary, const TurnPlace& place) {
        MoveFrameTo(place.pos);
        turnSummary.insert("label_only", Part([](int i) {
                               Form1->Te->SetCaption(std::to_string(i % 2 ? 1 : 2) + "/" +
                                                     std::to_string(PuzzleState.ParMoves));
                           }));
        turnSummary.insert("cells_only", Part([](int i) {
                               TurnBlock(WakuPos, i % 2 ? TurnCCW : TurnCW);
                               DrawBoard();
                           }));
    }
};

void WatchPaints(PaintRecorder& rec) {
    recorder = &rec;
    Widget(Form1)->installEventFilter(&rec);
    for (QWidget* w : Widget(Form1)->findChildren<QWidget*>())
        w->installEventFilter(&rec);
    Widget(Form1->BitBtn5)->setFocus();
    DrainUnmeasured();
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<TApplication> app;
    const QJsonArray phases = StartUp(argv[0], app);

    PaintRecorder rec;
    WatchPaints(rec);
    const TurnPlace place = PickTurnPlace();
    if (place.stage < 0)
        Fail("no stage has a turn that changes the board without reaching the goal");
    DrainUnmeasured();

    Run run{options, rec, {options.instructions}};
    run.counter.Dump("start"); // nothing counted yet: collection starts off
    const Tally turns = run.Turns(place);
    run.counter.Dump("turns");
    const Tally moves = run.Moves();
    run.counter.Dump("moves");

    QJsonObject out{
        {"platform", QGuiApplication::platformName()},
        {"iterations", options.iterations},
        {"turn_stage", place.stage + 1},
        {"turn_position", place.pos},
        {"turn_changed_cells", place.changed},
    };
    if (!options.instructions) {
        // Under callgrind only the counts mean anything.
        QJsonObject turnSummary = Summary(turns);
        run.AddParts(turnSummary, place);
        out.insert("alloc_counter", alloccounter::Available());
        out.insert("big_block_bytes", int(alloccounter::BigBlock));
        out.insert("startup_phases", phases);
        out.insert("threads_after_play", Threads());
        out.insert("turn", turnSummary);
        out.insert("move", Summary(moves));
    }
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Indented).constData(), stdout);
    Application->DestroyForms();
    Form1 = nullptr;
    return 0;
}
