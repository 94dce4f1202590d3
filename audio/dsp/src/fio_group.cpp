// Trace groups: which traces of a group open, under which names, and the trace registry.
#include <dsp/trace_file.h>

#include <cstdio>

namespace {

// Any mode other than FIO_MODE_WRITE opens the file for binary reading.
const char* modeFor(int mode)
{
    return mode == FIO_MODE_WRITE ? "wb" : "rb";
}

// An empty pattern selects no trace and "*" selects every trace; otherwise the trace's letter must
// appear somewhere in the pattern, so "ab" selects the traces 'a' and 'b'.
bool patternSelects(const std::string& pattern, char letter)
{
    return !pattern.empty() && (pattern == "*" || pattern.find(letter) != std::string::npos);
}

} // namespace

FIO_GROUP::FIO_GROUP(const std::string& groupName, char groupType, FIO_OPEN_CALLBACK open,
    const std::vector<void*>& groupObjects, int groupValue)
    : name(groupName)
    , type(groupType)
    , openCallback(open)
    , objects(groupObjects)
    , value(groupValue)
{
}

// Wraps one trace in a single-entry FIO_LIST with no record and forwards it as float data; the
// int32 overload below differs only in the data type.
int FIO_GROUP::open(
    char letter, const char* suffix, float* data, uint64_t valuesPerFrame, uint32_t rate, int mode)
{
    const FIO_LIST entry = { letter, suffix, modeFor(mode), nullptr };
    return open(&entry, 1, FIO_FILE::FLOAT32, data, valuesPerFrame, rate);
}

int FIO_GROUP::open(
    char letter, const char* suffix, int32_t* data, uint64_t valuesPerFrame, uint32_t rate, int mode)
{
    const FIO_LIST entry = { letter, suffix, modeFor(mode), nullptr };
    return open(&entry, 1, FIO_FILE::INT32, data, valuesPerFrame, rate);
}

// The member opened counts the traces opened so far for the current item and is the row index into
// files. Item 0 creates the rows, and each later item must open the same traces in the same order.
int FIO_GROUP::open(const FIO_LIST* list, int entries, FIO_FILE::DATA dataType, void* data,
    uint64_t valuesPerFrame, uint32_t rate)
{
    // In list-only mode each entry's letter, mode and suffix are printed and no file is opened.
    if (listOnly) {
        for (int e = 0; e < entries; ++e)
            std::printf("%4c\t%s\t%s\n", list[e].type, list[e].mode, list[e].suffix);
        return 0;
    }
    for (int e = 0; e < entries; ++e) {
        const FIO_LIST& entry = list[e];
        if (!patternSelects(typePattern, entry.type))
            continue;
        std::string fileName = name;
        // Only non-WAV traces of a group with at least two objects get a per-item channel part:
        // name "mix", item 1 and suffix ".f32" give "mix.ch2.f32". A WAV trace keeps one file for
        // all items.
        if (rate == 0 && objects.size() >= 2)
            fileName += ".ch" + std::to_string(item + 1);
        fileName += entry.suffix;

        // Item 0 opens the traces; later items must open the same traces in the same order.
        if (item == 0) {
            // Each newly opened trace gets a row of its own, so files.size() ends up as item 0's
            // trace count.
            files.resize(size_t(opened) + 1);
        } else if (size_t(opened) >= files.size()) {
            error = "Trace count does not match between items: " + fileName;
            return 1;
        }
        int result;
        if (rate != 0) {
            result = openWav(entry, fileName, dataType, data, valuesPerFrame, rate);
        } else {
            auto file = std::make_unique<FIO_FILE>();
            result = file->open(readDir, writeDir, fileName, entry.mode, entry.type, entry.record, error);
            // The file object joins its row even when its open fails, so the row owns it; the
            // error text comes from the open call.
            files[size_t(opened)].push_back(std::move(file));
        }
        if (result != 0)
            return result;
        // opened advances only after a successful open, so a failure leaves the count at the trace
        // that failed.
        ++opened;
    }
    return 0;
}

// Only item 0 creates and opens the WAV file, and it writes a header with one channel per group
// object when the file is being written. Every item then registers its data buffer as the source
// for its own channel.
int FIO_GROUP::openWav(const FIO_LIST& entry, const std::string& fileName, FIO_FILE::DATA dataType,
    void* data, uint64_t valuesPerFrame, uint32_t rate)
{
    auto& row = files[size_t(opened)];
    if (item == 0) {
        auto file = std::make_unique<FIO_WFILE>(dataType, valuesPerFrame);
        FIO_WFILE* wav = file.get();
        // The file is stored in the row before it is opened, so the row still owns it if the open
        // or the header write fails.
        row.push_back(std::move(file));
        int result = wav->open(readDir, writeDir, fileName, entry.mode, entry.type, entry.record, error);
        if (result == 0 && wav->isWriting())
            result = wav->write_hdr(
                dataType, valuesPerFrame, static_cast<uint16_t>(objects.size()), rate, error);
        if (result != 0)
            return result;
    }
    // Later items reuse the file that item 0 left in row[0]; if that entry is missing or not a WAV
    // file, the cast gives null and the trace is rejected.
    auto* wav = row.empty() ? nullptr : dynamic_cast<FIO_WFILE*>(row[0].get());
    // One channel per item: the sources follow the group's item count, not a count read from a file.
    if (!wav || item < 0 || size_t(item) >= objects.size()) {
        error = "Trace does not match the items of the group: " + fileName;
        return 1;
    }
    // The caller's data pointer is stored, not the samples, so that buffer must stay valid for as
    // long as the file reads from it or writes to it.
    wav->sources().resize(objects.size());
    wav->sources()[size_t(item)] = data;
    return 0;
}

// The registry owns each group through a unique_ptr, so the returned pointer stays valid while the
// group remains in groups, even when the vector reallocates.
FIO_GROUP* FIO_TRACE::add(
    const std::string& name, char type, FIO_OPEN_CALLBACK open, const std::vector<void*>& objects, int value)
{
    groups.push_back(std::make_unique<FIO_GROUP>(name, type, open, objects, value));
    return groups.back().get();
}
