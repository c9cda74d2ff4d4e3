// Test side of FCI: the module loaded by path, and the caller's callbacks
// over POSIX files with switches that make them fail and logs of what the
// library asked for.
#ifndef QUILLBOX_TESTS_FCIHARNESS_H
#define QUILLBOX_TESTS_FCIHARNESS_H

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/cabinet/fdifci.h"

namespace fcitest {

class CabinetModule {
public:
    CabinetModule();
    ~CabinetModule();
    bool loaded() const { return m_handle != nullptr; }

    PFNFCICREATE create = nullptr;
    PFNFCIADDFILE addFile = nullptr;
    PFNFCIFLUSHCABINET flushCabinet = nullptr;
    BOOL(DIAMONDAPI *flushFolder)(HFCI, PFNFCIGETNEXTCABINET, PFNFCISTATUS) = nullptr;
    PFNFCIDESTROY destroy = nullptr;
    PFNFDICREATE fdiCreate = nullptr;
    PFNFDICOPY fdiCopy = nullptr;
    PFNFDIDESTROY fdiDestroy = nullptr;

    // Our own reader: every file of the cabinet written under folder,
    // '\' in stored names taken as a folder separator.
    bool extractWithFdi(const std::string &cabinet, const std::string &folder) const;

private:
    void *m_handle = nullptr;
};

struct StatusEvent {
    UINT type;
    ULONG cb1;
    ULONG cb2;
};

// The user context every callback receives.
struct Recorder {
    std::string tempFolder; // where the temporary-file callback creates files

    // switches
    bool failOpenInfo = false;
    bool failSourceRead = false;
    bool failTempName = false;
    UINT abortOnStatus = UINT(-1);
    BOOL nextCabinetAnswer = FALSE;
    USHORT extraAttributes = 0; // added to what the open-information callback reports

    // logs
    std::vector<std::string> tempsMade;
    std::vector<std::string> deleted;
    std::vector<StatusEvent> status;
    std::vector<std::pair<std::string, LONG>> placed;
    std::vector<int> createFlags; // flags of every open with the create bit
    int nextCabinetCalls = 0;
    std::set<INT_PTR> sourceHandles;
    int openHandles = 0;
};

// Callbacks of the published forms; every one but alloc and free gets the
// Recorder as pv.
void *DIAMONDAPI testAlloc(ULONG cb);
void DIAMONDAPI testFree(void *p);
int DIAMONDAPI testFilePlaced(PCCAB, char *name, LONG size, BOOL continuation, void *pv);
INT_PTR DIAMONDAPI testOpen(char *name, int flags, int mode, int *err, void *pv);
UINT DIAMONDAPI testRead(INT_PTR hf, void *buffer, UINT cb, int *err, void *pv);
UINT DIAMONDAPI testWrite(INT_PTR hf, void *buffer, UINT cb, int *err, void *pv);
int DIAMONDAPI testClose(INT_PTR hf, int *err, void *pv);
LONG DIAMONDAPI testSeek(INT_PTR hf, LONG dist, int origin, int *err, void *pv);
int DIAMONDAPI testDelete(char *name, int *err, void *pv);
BOOL DIAMONDAPI testTempFile(char *buffer, int size, void *pv);
BOOL DIAMONDAPI testNextCabinet(PCCAB ccab, ULONG previousSize, void *pv);
LONG DIAMONDAPI testStatus(UINT type, ULONG cb1, ULONG cb2, void *pv);
INT_PTR DIAMONDAPI testOpenInfo(char *name, USHORT *date, USHORT *time, USHORT *attribs, int *err, void *pv);

// The alloc switch lives outside the recorder because alloc gets no pv.
extern bool g_failAlloc;

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string &path() const { return m_path; }
    std::string file(const std::string &name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

using Bytes = std::vector<uint8_t>;
void writeFile(const std::string &path, const Bytes &data);
Bytes readFile(const std::string &path);
bool fileExists(const std::string &path);
// Text-like bytes that deflate well, with repeats further back than 32 KB.
Bytes textBytes(size_t size, uint32_t seed);
Bytes noiseBytes(size_t size, uint32_t seed);
// Random lower-case letters: no repeats worth a match, about 4.7 bits a byte.
Bytes lettersBytes(size_t size, uint32_t seed);
// 16-bit mono samples of tones that repeat exactly, with a few noisy low
// bits: binary data of 6 to 8 bits a byte, matched in short pieces.
Bytes soundBytes(size_t size, uint32_t seed);
bool toolAvailable(const std::string &tool);
int runQuiet(const std::string &command);
std::string quoted(const std::string &s);

uint16_t le16(const Bytes &b, size_t off);
uint32_t le32(const Bytes &b, size_t off);

} // namespace fcitest

#endif
