// Debug trace files of the DSP: named groups of traced variables written frame by frame into
// multichannel WAV files (or one record file per item) and readable back. Nothing in the player
// creates a trace registry; a trace driver (tests, tools) sets a group's pattern and folders,
// calls its open callback once per item and then write_trace or read_trace once per frame.
// Results: 0 success, 1 failure, 2 end of file; failures leave a text in the error string.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class FIO_GROUP;

// Record callback of a plain trace file. Writing: formats the record of traceIndex for object into
// bufferOrFile (a buffer of capacity bytes) and returns its length. Reading: reads from
// bufferOrFile (the FILE*, capacity 0) and returns 0, 1 (failure) or 2 (end of file).
typedef int (*FIO_RECORD_CALLBACK)(int traceIndex, void* object, void* bufferOrFile, size_t capacity);
// Opens every trace of the group's current item; returns 0 on success.
typedef int (*FIO_OPEN_CALLBACK)(FIO_GROUP* group);

enum FIO_FILE_MODE { FIO_MODE_READ = 0, FIO_MODE_WRITE = 1 };

struct FIO_LIST {
    char type; // type letter matched against the group's pattern
    const char* suffix; // appended to the group name
    const char* mode; // fopen mode
    FIO_RECORD_CALLBACK record; // may be null
};

class FIO_FILE {
public:
    enum DATA { INT16 = 0, INT32 = 1, FLOAT32 = 2 };

    FIO_FILE() = default;
    virtual ~FIO_FILE();
    FIO_FILE(const FIO_FILE&) = delete;
    FIO_FILE& operator=(const FIO_FILE&) = delete;

    // Opens readDir + name for "rb"/"rt" or writeDir + name for "wb"/"wt"/"ab"/"at".
    virtual int open(const std::string& readDir, const std::string& writeDir, const std::string& name,
        const char* mode, char type, FIO_RECORD_CALLBACK record, std::string& error);
    virtual int read_trace(int traceIndex, void* object, std::string& error);
    virtual int write_trace(
        int traceIndex, void* object, void* buffer, size_t bufferSize, std::string& error);

    // Transfer count items of 2 bytes: 0, or 2 (read) / 1 (write) on a short transfer.
    int read(void* buffer, size_t count, std::string& error);
    int write(const void* data, size_t count, std::string& error);
    // Reads a 16- or 32-bit integer PCM WAV header and leaves the file at the first sample.
    int read_hdr(uint16_t* channels, uint32_t* rate, DATA* type, uint32_t* dataSize, std::string& error);
    // From the start of the file: finds chunk id and leaves the file at its data. 0 or 1.
    int seek_chunk(const char* id, uint32_t* size);
    // Patches the RIFF size (file length - 8) and the data size of a written WAV file. 0 or 1.
    int set_chunk_size(uint32_t dataSize);

    bool isOpen() const { return m_file != nullptr; }
    bool isWriting() const { return m_direction == 1; }
    const std::string& path() const { return m_path; }

protected:
    FILE* m_file = nullptr;
    std::string m_path;
    int m_direction = 0; // 0 read, 1 write or append
    FIO_RECORD_CALLBACK m_record = nullptr;
    char m_type = 0;
};

// One multichannel WAV trace: channel c carries the variable of item c, valuesPerFrame values per frame.
class FIO_WFILE : public FIO_FILE {
public:
    FIO_WFILE(DATA variableType, uint64_t valuesPerFrame);
    // In write mode patches the header sizes before the file closes.
    ~FIO_WFILE() override;

    int open(const std::string& readDir, const std::string& writeDir, const std::string& name,
        const char* mode, char type, FIO_RECORD_CALLBACK record, std::string& error) override;
    // Reads one frame (16- and 32-bit integer files) and de-interleaves it into the sources.
    int read_trace(int traceIndex, void* object, std::string& error) override;
    // Interleaves one frame from the sources into buffer (at least channels·values·bytes) and writes it.
    int write_trace(
        int traceIndex, void* object, void* buffer, size_t bufferSize, std::string& error) override;
    int write_hdr(DATA type, uint64_t valuesPerFrame, uint16_t channels, uint32_t rate, std::string& error);

    // One pointer per channel to the traced variable (null: written as zeros, refused when reading).
    std::vector<void*>& sources() { return m_sources; }
    uint16_t channels() const { return m_channels; }
    uint32_t rate() const { return m_rate; }
    uint32_t dataSize() const { return m_dataSize; }
    size_t frameBytes() const;

private:
    DATA m_fileType = INT16;
    DATA m_variableType;
    std::vector<void*> m_sources;
    uint64_t m_valuesPerFrame;
    uint16_t m_channels = 0;
    uint32_t m_rate = 0;
    uint32_t m_dataSize = 0;
    std::vector<unsigned char> m_frame;
};

// A named group of traced objects (one per item) and the files opened for them.
class FIO_GROUP {
public:
    FIO_GROUP(const std::string& name, char type, FIO_OPEN_CALLBACK open, const std::vector<void*>& objects,
        int value);

    // One float or 32-bit integer trace: mode 1 writes ("wb"), any other reads ("rb"). rate 0
    // gives a record file per item, else one WAV file shared by all items.
    int open(char type, const char* suffix, float* data, uint64_t valuesPerFrame, uint32_t rate, int mode);
    int open(char type, const char* suffix, int32_t* data, uint64_t valuesPerFrame, uint32_t rate, int mode);
    // Opens the entries whose letter the type pattern selects; 0, else the first failing result.
    int open(const FIO_LIST* list, int entries, FIO_FILE::DATA type, void* data, uint64_t valuesPerFrame,
        uint32_t rate);

    std::string name;
    char type;
    FIO_OPEN_CALLBACK openCallback;
    std::vector<void*> objects;
    // Per opened trace, the files of its items (one shared file for a WAV trace).
    std::vector<std::vector<std::unique_ptr<FIO_FILE>>> files;
    std::string typePattern; // "" opens nothing, "*" everything, else the letters to open
    std::string readDir;
    std::string writeDir;
    std::string error;
    int opened = 0; // traces opened so far for the current item
    int item = 0; // current item index
    int value;
    bool listOnly = false; // print the entries instead of opening them

private:
    int openWav(const FIO_LIST& entry, const std::string& fileName, FIO_FILE::DATA type, void* data,
        uint64_t valuesPerFrame, uint32_t rate);
};

// The registry of trace groups, in registration order.
class FIO_TRACE {
public:
    FIO_GROUP* add(const std::string& name, char type, FIO_OPEN_CALLBACK open,
        const std::vector<void*>& objects, int value);

    std::vector<std::unique_ptr<FIO_GROUP>> groups;
};
