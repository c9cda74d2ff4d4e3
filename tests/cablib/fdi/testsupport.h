/*
 * testsupport.h - what the reading tests share: the cabinet module loaded
 * the way the component loads it, file and memory callbacks that keep
 * count, a recording notification handler, MD5, a small JSON reader and
 * temporary folders.
 */
#ifndef QUILLBOX_TESTS_FDI_TESTSUPPORT_H
#define QUILLBOX_TESTS_FDI_TESTSUPPORT_H

#include "platform/cabinet/fdifci.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fdit {

// The four FDI entry points, looked up by name in bin/cabinet.so.
struct FdiApi {
    PFNFDICREATE create = nullptr;
    PFNFDIISCABINET isCabinet = nullptr;
    PFNFDICOPY copy = nullptr;
    PFNFDIDESTROY destroy = nullptr;
    std::string error; // empty when loading worked

    static const FdiApi &get();
};

std::filesystem::path binDir();
std::filesystem::path sharedDir(); // empty when /work/shared is absent

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path &path() const { return m_path; }
    std::filesystem::path operator/(const std::string &name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

void writeFile(const std::filesystem::path &path, const std::string &bytes);
std::string readFile(const std::filesystem::path &path);
std::string md5Hex(const std::string &data);
std::string randomBytes(size_t size, uint32_t seed);
std::string textBytes(size_t size, uint32_t seed);
int runCommand(const std::string &command); // exit status of sh -c

// One notification as the handler saw it, strings copied.
struct Event {
    FDINOTIFICATIONTYPE type = fdintCABINET_INFO;
    LONG cb = 0;
    std::string psz1, psz2, psz3;
    INT_PTR hf = 0;
    USHORT date = 0, time = 0, attribs = 0, setID = 0, iCabinet = 0, iFolder = 0;
    FDIERROR fdie = FDIERROR_NONE;
};

// Answers the handler gives.  onCopy gets the index of the copy-file
// notification and returns kOpen to have an in-memory target made, or a
// raw result (0 skip, -1 abort).
constexpr INT_PTR kOpen = -1000;
struct Policy {
    std::function<INT_PTR(int index, const Event &)> onCopy;
    std::function<INT_PTR(int index)> onClose; // result of close-file; the target is closed anyway
    INT_PTR onCabinetInfo = 0;
    INT_PTR onPartial = 0;
    INT_PTR onNextCabinet = 0;
    bool failWrites = false; // the targets refuse every write
};

struct Extracted {
    std::string name;
    std::string data;
};

struct CopyRun {
    BOOL ok = FALSE;
    ERF erf{};
    std::vector<Event> events;
    std::vector<Extracted> files; // in the order their close-file came
    // Bookkeeping the library must keep straight whatever the cabinet holds:
    int targetsOpened = 0;
    int targetsClosedTwice = 0;
    int targetsLeftOpen = 0;
    int writesToUnknownHandles = 0;
    int cabinetHandlesLeftOpen = 0;
    long blocksLeftAllocated = 0; // after FDIDestroy
};

CopyRun copyCabinet(const std::filesystem::path &cabinet, const Policy &policy = {});
// Every file extracted, by the default policy, as (name, data) in close order.
std::vector<Extracted> extractAll(const std::filesystem::path &cabinet, CopyRun *run = nullptr);

// A tiny JSON reader for the shared manifests.
struct Json {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<Json> array;
    std::vector<std::pair<std::string, Json>> object;

    const Json &operator[](const std::string &key) const;
    static Json parse(const std::string &text);
};

} // namespace fdit

#endif
