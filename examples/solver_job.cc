// The demonstration job: what a solver rank does with the base library, end to end, printing
// what it did. It grows with the library.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <cmath>
#include <vector>

#include "companions/alloc/ZORBasErrorStack.h"
#include "companions/alloc/ZORBasPhaseTracker.h"
#include "companions/alloc/mem_Malloc.h"
#include "zorbas/base/ZORBasUtlSystem.h"
#include "zorbas/cow/cow_COW.h"
#include "zorbas/cow/cow_List.h"
#include "zorbas/cow/cow_String.h"
#include "zorbas/crash/omi_ExceptionFilter.h"
#include "zorbas/errors/ZORBasUtlException.h"
#include "zorbas/filters/ZORBasPlt_Filters.h"
#include "zorbas/frame/ZORBasShared.h"
#include "zorbas/intsets/omi_BlkBitVect.h"
#include "zorbas/intsets/omi_UintTable.h"
#include "zorbas/machine/ZORBasCpuTopology.h"
#include "zorbas/machine/ZORBasMachineInfo.h"
#include "zorbas/machine/ZORBasUtlVersion.h"
#include "zorbas/memory/ZORBasSrmAllocator.h"
#include "zorbas/monitor/bcu_ResourceMonitor.h"
#include "zorbas/os/ZORBasCommandLine.h"
#include "zorbas/os/ZORBasOmniProcessInfo.h"
#include "zorbas/os/ZORBasUtlFilePath.h"
#include "zorbas/os/ZORBasUtlUrlParser.h"
#include "zorbas/spatial/omi_Octree.h"
#include "zorbas/store/ZORBasUtlBackingStore.h"
#include "zorbas/text/ZORBasUtlNumFormat.h"
#include "zorbas/text/rgx_Regex.h"

namespace {

struct ElementBlock {
    int ids[4];
    double volume;
};

void Strings() {
    cow_String job("plate_impact");
    cow_String copy = job;  // shares the text
    std::printf("strings: '%s' shared by %d handles\n", job.CStr(), job.References());
    copy += ".rank00";
    std::printf("strings: after an edit, '%s' and '%s' (%d and %d references)\n", job.CStr(),
                copy.CStr(), job.References(), copy.References());
    cow_String title = cow_String("  Solver Run  ").LeftTrim().RightTrim().ToLower();
    std::printf("strings: trimmed and lowered '%s', '%s' found at %d\n", title.CStr(), "run",
                title.Find("run"));
}

void Handles() {
    cow_COW<ElementBlock> a(ElementBlock{{1, 2, 3, 4}, 0.5});
    cow_COW<ElementBlock> b = a;
    std::printf("handles: two handles share one block (%d references)\n", a.References());
    b.Get().volume = 0.75;  // the write barrier copies before the write
    std::printf("handles: after a write through one, volumes %.2f and %.2f\n", a.ConstGet().volume,
                b.ConstGet().volume);
}

// A block mesh of n x n x n hexahedral elements of unit size; element ids start at 1000 and
// leave every tenth id unused, as renumbered meshes do.
struct Mesh {
    int n;
    unsigned Id(int i, int j, int k) const {
        return IdOf(static_cast<unsigned>((i * n + j) * n + k));
    }
    unsigned IdOf(unsigned e) const { return 1000 + e + e / 9; }
    // The box of element `e` (its index in i, j, k order).
    void Box(unsigned e, float* min, float* max) const {
        unsigned un = static_cast<unsigned>(n);
        min[0] = static_cast<float>(e / (un * un));
        min[1] = static_cast<float>(e / un % un);
        min[2] = static_cast<float>(e % un);
        for (int a = 0; a < 3; ++a) max[a] = min[a] + 1;
    }
};

void MeshIds(const Mesh& mesh) {
    omi_UintTable<int, ZORBasSrmAllocator<3>> material;  // element id -> material number
    omi_BlkBitVect active, failed;
    for (int i = 0; i < mesh.n; ++i)
        for (int j = 0; j < mesh.n; ++j)
            for (int k = 0; k < mesh.n; ++k) {
                unsigned id = mesh.Id(i, j, k);
                material.Insert(id, k < mesh.n / 2 ? 1 : 2);
                active.SetBit(id);
                if (i == j && j == k) failed.SetBit(id);  // the diagonal has eroded
            }
    active -= failed;
    int steel = 0;
    omi_UintTableIterator<int, ZORBasSrmAllocator<3>> walk(material);
    unsigned first = 0, last = 0;
    for (walk.First(); !walk.IsDone(); walk.Next()) {
        if (walk.CurrentValue() == 1) ++steel;
        if (first == 0) first = walk.CurrentKey();
        last = walk.CurrentKey();
    }
    std::printf("mesh ids: %d elements, ids %u..%u, %d of material 1; %u active after %u failed\n",
                material.Size(), first, last, steel, active.BitCount(), failed.BitCount());
}

void ElementBoxes(void* client, unsigned index, float* min, float* max) {
    static_cast<const Mesh*>(client)->Box(index, min, max);
}

void Contact(const Mesh& mesh) {
    float half = mesh.n / 2.0f;
    omi_Octree tree(omi_OctVector(half, half, half), omi_OctVector(half, half, half), 1e-4f,
                    ElementBoxes, const_cast<Mesh*>(&mesh));
    unsigned count = static_cast<unsigned>(mesh.n * mesh.n * mesh.n);
    for (unsigned e = 0; e < count; ++e) {
        float lo[3], hi[3];
        mesh.Box(e, lo, hi);
        tree.InsertBox(e, omi_OctVector(lo), omi_OctVector(hi));
    }
    const float probe[3] = {3.5f, 7.25f, 12.5f};
    const omi_OctreeLeaf* leaf = tree.FindCell(probe);
    unsigned hit = count;
    for (unsigned c = 0; c < leaf->Count(); ++c) {
        float lo[3], hi[3];
        mesh.Box(leaf->CellIndex(c), lo, hi);
        if (lo[0] <= probe[0] && probe[0] <= hi[0] && lo[1] <= probe[1] && probe[1] <= hi[1] &&
            lo[2] <= probe[2] && probe[2] <= hi[2])
            hit = leaf->CellIndex(c);
    }
    std::printf(
        "contact search: %u element boxes in an octree; the point (%.2f %.2f %.2f) lies in "
        "a leaf of %u candidates, inside element %u\n",
        count, probe[0], probe[1], probe[2], leaf->Count(), mesh.IdOf(hit));
}

// A half-sine acceleration pulse with a ringing sensor, filtered with a 4th-order Butterworth
// forward and backward (no phase shift), as a post-processor cleans a result curve.
void TimeHistory() {
    const int samples = 2000, pad = 50, count = samples + 2 * pad;
    const double dt = 1e-5;
    std::vector<float> timeBuffer(count), valueBuffer(count);
    float peakRaw = 0;
    for (int i = 0; i < samples; ++i) {
        double t = i * dt;
        double pulse = t < 0.01 ? 100.0 * std::sin(M_PI * t / 0.01) : 0.0;
        double ringing = 15.0 * std::sin(2 * M_PI * 12000.0 * t);
        timeBuffer[pad + i] = static_cast<float>(t);
        valueBuffer[pad + i] = static_cast<float>(pulse + ringing);
        peakRaw = std::fmax(peakRaw, valueBuffer[pad + i]);
    }
    float* times = timeBuffer.data();
    float* values = valueBuffer.data();
    ZORBasPlt_iirFilter(times, values, count, pad, 1000.0f, dt, 4, 0.0f, ZORBasPlt_EndAntiMirror,
                        ZORBasPlt_EndAntiMirror, ZORBasPlt_Butterworth, true);
    float peak = 0;
    for (int i = 0; i < samples; ++i) peak = std::fmax(peak, values[pad + i]);
    std::printf(
        "time history: %d samples, peak %.1f with sensor ringing, %.1f after a 1 kHz "
        "Butterworth forward and back (pulse peak 100)\n",
        samples, peakRaw, peak);
}

void Lists() {
    cow_List<double> nodal;
    for (int i = 0; i < 100000; ++i) nodal.Append(i * 0.5);
    cow_List<double> snapshot = nodal;  // free: the blocks are shared
    nodal.Get(42) = -1.0;               // copies the directory and one block
    std::printf(
        "lists: %d nodal values; after a write the snapshot still reads %.1f, the list "
        "%.1f\n",
        nodal.Length(), snapshot.ConstGet(42), nodal.ConstGet(42));
}

void Failures() {
    try {
        errno = ENOENT;
        ZORBasUtlExceptionModel::throwSystemErrorException(cow_SystemErrorCode(ErrorCodeRuntime));
    } catch (const ZORBasException& e) {
        std::printf("failures: caught code %d: %s\n", e.GetCode(),
                    e.AsString(ZORBasStringModeUTF8));
    }
}

// The machine the rank runs on, as the usage table's header and a report name it.
void Machine() {
    std::printf("machine: %s, %s, %u of %u processors usable, %zu MB\n",
                ZORBasMachineInfo::HostName(), ZORBasMachineInfo::ProcessorName(),
                ZORBasMachineInfo::UsableProcessors(), ZORBasMachineInfo::OnlineProcessors(),
                ZORBasMachineInfo::PhysicalMemory() >> 20);
    std::printf("machine: CPUID gives %u package(s), %u core(s), %u logical processor(s)\n",
                GetSysProcessorPackageCount(), GetSysProcessorCoreCount(),
                GetSysLogicalProcessorCount());
}

// Runs one step of the job between a started and stopped timer, and marks its end.
template <class Step>
void Timed(bcu_ResourceMonitor& monitor, int id, const char* name, Step step) {
    monitor.IniTimer(id, name);
    monitor.StartTimer(id);
    step();
    monitor.StopTimer(id);
    monitor.Mark(name);
}

// Who this rank is: the names its report files will carry, and its command line.
void Identity() {
    ZORBasOmniProcessInfo::Initialize();
    std::printf("identity: %s (pid %d, rank %02d) from %s\n", ZORBasOmniProcessInfo::ExeName(),
                ZORBasOmniProcessInfo::ProcessId(), ZORBasOmniProcessInfo::Rank(),
                ZORBasOmniProcessInfo::ExePath());
    ZORBasGetCommandArgs args;
    std::printf("identity: command line of %d argument(s):", args.Argc());
    for (int i = 0; i < args.Argc(); ++i) std::printf(" '%s'", args.Argv()[i]);
    std::printf("\n");
}

// The job's own files: the input deck beside the job, the output directory from the environment
// ($SOLVER_OUT; the job gives it a default), the result database.
void PathsAndPatterns() {
    setenv("SOLVER_OUT", "/tmp/plate_impact", 0);
    ZORBasUtlFilePath deck("decks/plate_impact.k");
    std::printf("paths: input deck '%s': directory '%s', name '%s', extension '%s'\n",
                deck.AbsolutePathName().CStr(), deck.Dir().CStr(), deck.BaseName().CStr(),
                deck.Ext().CStr());
    ZORBasUtlFilePath out("$SOLVER_OUT/binout/", "");
    std::printf("paths: output directory '%s' (a trailing directory counts as the name '%s')\n",
                out.AbsolutePathName().CStr(), out.FileName().CStr());
    const cow_String db("vldrdb://analyst:secret@results.local:7000/plate_impact/run3?rev=2");
    ZORBasUtlFilePath url(db);
    std::printf("paths: '%s' is a URL (%d): host '%s', port '%s', path '%s', user '%s'\n",
                url.AbsolutePathName().CStr(), url.IsUrl(), ZORBasUtlUrlParser::GetHost(db).CStr(),
                ZORBasUtlUrlParser::GetPort(db).CStr(), ZORBasUtlUrlParser::GetPath(db).CStr(),
                ZORBasUtlUrlParser::GetUser(db).CStr());
    cow_List<cow_String> fields = rgx_split(",\\s*", "shell, solid,beam");
    std::printf("patterns: split %d part types, rejoined '%s'; '%s'\n", fields.Length(),
                rgx_join(fields, "|").CStr(),
                rgx_subn("(\\d+)", "#$1", "cycle 1200 of 5000", 10).CStr());
}

// The displacement array of a large model kept in a backing store under a small memory limit:
// it is written in blocks, part of it goes to the scratch file, and a second pass reads it back.
void ScratchArray() {
    constexpr int kBlocks = 64;
    constexpr int kPerBlock = 16384;  // doubles: 128 KiB blocks, 8 MiB in all
    constexpr size_t kLimit = size_t{1} << 20;
    const char* tmp = std::getenv("TMPDIR");
    char path[512];
    std::snprintf(path, sizeof path, "%s/solver_job.%d.scratch", tmp ? tmp : "/tmp",
                  static_cast<int>(getpid()));
    {
        ZORBasUtlBackingStore store(ZORString(path), kLimit, -1);
        for (int b = 0; b < kBlocks; ++b) {
            store.Create(b, kPerBlock * sizeof(double));
            auto* u = static_cast<double*>(store.Access(b));
            for (int i = 0; i < kPerBlock; ++i) u[i] = 1e-3 * (b * kPerBlock + i);
            store.Release(b);
        }
        double sum = 0.0;
        for (int b = 0; b < kBlocks; ++b) {
            const auto* u = static_cast<const double*>(store.AccessConst(b));
            for (int i = 0; i < kPerBlock; ++i) sum += u[i];
            store.Release(b);
        }
        size_t inMemory, allocated;
        int blocksInMemory, blocks;
        long long reads, writes;
        store.GetStatistics(inMemory, allocated, blocksInMemory, blocks);
        store.GetTransfers(reads, writes);
        const double n = double(kBlocks) * kPerBlock;
        std::printf(
            "store: %d blocks of %zu bytes under a limit of %zu: %d in memory (%zu bytes), "
            "%lld written to the scratch file, %lld read back\n",
            blocks, kPerBlock * sizeof(double), kLimit, blocksInMemory, allocated, writes, reads);
        std::printf("store: sum of the displacements %.6g (expected %.6g)\n", sum,
                    1e-3 * n * (n - 1) / 2);
    }
    std::printf("store: scratch file %s after the store ended\n",
                access(path, F_OK) == 0 ? "left behind" : "removed");
}

// Crash handling. The job says who it is and where it stands (job name, directories, phase,
// messages), so that whatever it leaves when it dies carries that context. With --fault KIND it
// then fails here; with --fault-rank R only rank R fails and the others wait until the launcher
// ends them, as the ranks of a real job do.
volatile int* volatile g_unassignedElement = nullptr;
volatile int g_emptyBlock = 0;

// The faults are the point: the undefined-behaviour sanitizer must let the hardware see them.
__attribute__((noinline, no_sanitize("undefined"))) int ElementStiffness() {
    return *g_unassignedElement;
}
__attribute__((noinline, no_sanitize("undefined"))) int SplitBlock() { return 1000 / g_emptyBlock; }

__attribute__((noinline)) int AssembleRecursively(int level) {
    if (level < 0) return 0;  // never: the recursion ends in the guard area
    volatile char frame[1024];
    frame[0] = static_cast<char>(level);
    return AssembleRecursively(level + 1) + frame[0];
}

void Fault(const char* kind) {
    if (!std::strcmp(kind, "segv")) std::printf("%d\n", ElementStiffness());
    if (!std::strcmp(kind, "stack")) std::printf("%d\n", AssembleRecursively(0));
    if (!std::strcmp(kind, "fpe")) std::printf("%d\n", SplitBlock());
    if (!std::strcmp(kind, "abort")) std::abort();
    if (!std::strcmp(kind, "term")) std::raise(SIGTERM);
    if (!std::strcmp(kind, "thread"))
        std::thread([] { std::printf("%d\n", ElementStiffness()); }).join();
    std::fprintf(stderr, "*** Error: unknown fault '%s' (segv, stack, fpe, abort, term, thread)\n",
                 kind);
    std::exit(2);
}

void Crash(int argc, char** argv) {
    const char* kind = nullptr;
    int faultRank = -1;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--fault")) kind = argv[i + 1];
        if (!std::strcmp(argv[i], "--fault-rank")) faultRank = std::atoi(argv[i + 1]);
    }
    ZORBasErrorStack::SetJobname("plate_impact");
    ZORBasErrorStack::SetContext(ZORBasErrorStack::kAssembly);
    for (const char* phase : {"input", "element loop", "ordering", "assembly"})
        ZORBasPhaseTracker::SaveMarker(phase);
    ZORBasErrorStack::PushMessage("assembling element block 7 of 12");
    int rank = ZORBasOmniProcessInfo::Rank();
    std::printf("crash: rank %d in phase %s of job %s%s%s\n", rank,
                ZORBasErrorStack::ContextAsString(), ZORBasErrorStack::Jobname(),
                kind ? ", failing with " : "", kind ? kind : "");
    std::fflush(stdout);
    if (!kind) return;
    if (faultRank >= 0 && rank != faultRank) {
        for (int waited = 0; waited < 600; ++waited) ZORBasUtlsleep(100);
        return;
    }
    Fault(kind);
}

}  // namespace

// The version line that heads a solver's output, and a result value in the output's forms.
void VersionAndNumbers() {
    ZORBasUtlVersion& version = omi_Singleton<ZORBasUtlVersion>::Instance();
    const char* commit = ZORBasUtlVersion::BuildCommitCStr();
    std::printf("version: %s (%s), build %s\n", version.LegacyTitle(true).CStr(),
                version._QNTVersion(true).CStr(), *commit ? commit : "unknown");
    const double energy = 12345.6789;
    std::printf("numbers: %s | %s | %s\n",
                ZORBasUtlNumFormat(ZORBasUtlNumFormat::Scientific, 6, 12).Text(energy).CStr(),
                ZORBasUtlNumFormat(ZORBasUtlNumFormat::Engineering, 6, 12).Text(energy).CStr(),
                ZORBasUtlNumFormat(ZORBasUtlNumFormat::Fixed, 2, 12).Text(energy).CStr());
}

int main(int argc, char** argv) {
    omi_SetExceptionFilterStd();  // as the suite's executables do, first thing
    int use = 0;
    ZORBasShared_initialize(use);  // nests inside the start done at load
    std::printf("library: started (nested start added %d sections)\n", use);
    // The usage table: with VEL_RESOURCE_MONITOR set, every mark writes a row to <job>.use.
    ZORBasErrorStack::SetJobname("plate_impact");  // files of the job are named after it
    bcu_ResourceMonitor& monitor = bcu_ResourceMonitor::Instance();
    ZORBasOmniProcessInfo::Initialize();
    monitor.Initialize("pre", ZORBasOmniProcessInfo::Rank());
    if (monitor.Enabled())
        std::printf("monitor: marks and timers go to %s\n", monitor.UsePath().CStr());
    else
        std::printf("monitor: VEL_RESOURCE_MONITOR is unset; marks go to the phase tracker only\n");
    Identity();
    VersionAndNumbers();
    Machine();
    Mesh mesh{20};
    Timed(monitor, 0, "strings", [] {
        Strings();
        Handles();
    });
    Timed(monitor, 1, "lists", Lists);
    Timed(monitor, 2, "mesh-ids", [&mesh] { MeshIds(mesh); });
    Timed(monitor, 3, "contact", [&mesh] { Contact(mesh); });
    Timed(monitor, 4, "time-history", TimeHistory);
    Timed(monitor, 5, "failures", Failures);
    Timed(monitor, 6, "paths", PathsAndPatterns);
    Timed(monitor, 7, "scratch-array", ScratchArray);
    Crash(argc, argv);
    std::printf("memory: tracked heap holds %zu bytes, peak %zu\n", mem_Footprint(),
                mem_MaxFootprint());
    ZORBasShared_finalize(use);
    std::printf("library: nested end done; the library ends when it is unloaded\n");
    return 0;
}
