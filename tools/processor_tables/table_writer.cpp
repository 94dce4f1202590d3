// Plain float literals, zeros kept short (the panning table is mostly zero).
#include "table_writer.h"

#include <cstdio>
#include <cstring>

TableWriter::TableWriter(FILE* file)
    : m_file(file)
{
}

void TableWriter::table(const char* name, const std::vector<float>& values)
{
    // The extern declaration first gives the const array external linkage, which a namespace-scope
    // const would otherwise lack.
    if (std::fprintf(m_file, "extern const float %s[%zu];\nconst float %s[%zu] = {\n", name, values.size(),
            name, values.size())
        < 0)
        m_ok = false;
    for (size_t i = 0; i < values.size(); ++i) {
        // Eight values per line.
        const char* end = (i + 1) % 8 == 0 ? ",\n" : ",";
        int written;
        if (values[i] == 0.0f) {
            written = std::fprintf(m_file, "0%s", end);
        } else {
            // Nine digits bring every float back exactly; a float literal needs a point or exponent.
            char text[32];
            std::snprintf(text, sizeof text, "%.9g", double(values[i]));
            // For example, 2 prints as "2" and becomes "2.0f", while 1e+10 already has an exponent
            // and becomes "1e+10f".
            const bool integral = !std::strpbrk(text, ".e");
            written = std::fprintf(m_file, "%s%sf%s", text, integral ? ".0" : "", end);
        }
        if (written < 0)
            m_ok = false;
    }
    if (std::fprintf(m_file, "\n};\n\n") < 0)
        m_ok = false;
}

bool writeTableFile(const char* tool, const std::string& path, const std::string& preamble,
    const std::function<void(TableWriter&)>& body)
{
    const std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, tmp.c_str());
        return false;
    }
    TableWriter w(f);
    // The body still runs after a failed preamble; every failure is gathered into one result
    // below.
    const bool started = std::fputs(preamble.c_str(), f) >= 0;
    body(w);
    // fclose flushes the buffer, so its result also catches write errors that fprintf could not
    // yet see.
    const bool ok = started && w.ok() && std::fclose(f) == 0;
    // Only a complete, closed file replaces path; otherwise the temporary file is removed and path
    // keeps its earlier contents.
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, path.c_str());
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}
