#pragma once
// The program's own binary data file: a 240-byte header and the point records of the E
// and/or H set.

#include "fieldstore.h"
#include "records.h"

#include <memory>
#include <string>

class SafeFile;

struct VrdData {
    VrdHeader header;
    PointArray e, h;
    Extremes eExt, hExt;
};

// Opens a .vrd file and reads and checks its header: the kind, the counts, finite values, and a
// file long enough for the records it announces. The descriptor (the caller closes it), or -1
// with a one-line message naming the file.
int openVrdFile(const std::string& path, VrdHeader& header, std::string& error);
// The sets of the file: 2 for E and H, else 1; they follow the header in that order.
inline std::size_t vrdSetCount(const VrdHeader& h) {
    return h.kind == 3 ? 2 : 1;
}
// The message of a load for a faulty record (1-based over all sets in the file's order): one the
// file ends inside, or one whose magnitude is not a finite number.
std::string vrdRecordFault(const std::string& path, std::size_t record, bool truncated);

// Reads and checks a .vrd file without touching any store. On failure returns false and sets
// `error` to a one-line message naming the file; nothing is allocated for a header that does
// not match the file.
bool readVrdFile(const std::string& path, VrdData& out, std::string& error);

// What the header says of its set(s): values outside their range read as not stated (the
// bytes were "reserved, ignored" before, so a file of another writer is still read).
FieldMeta vrdMetaOf(const VrdHeader& header);

// Replaces the set(s) of the file's kind and makes the loaded set current (the other set
// stays as it was). The caller runs the post-load steps.
void installVrd(FieldStore& store, VrdData&& data);

// readVrdFile, then installVrd: the file is taken as a .vrd file whatever its name.
bool loadVrdFile(FieldStore& store, const std::string& path, std::string& error);

// The name a save writes to: `name` without the extension of its last component, plus ".vrd".
std::string vrdTargetName(const std::string& name);

enum class SaveStatus { NothingToSave, Saved, Failed };
struct SaveResult {
    SaveStatus status = SaveStatus::NothingToSave;
    std::string path;    // the file written (or that could not be written)
    std::string error;   // for Failed
    std::string warning; // for Saved: a loaded set that the file does not hold, and why
};

// The kind a save would write (1, 2 or 3), or 0 when there is nothing to save.
int32_t vrdSaveKind(const FieldStore& store);

// Writes the loaded data with SafeFile, so a failed save leaves an existing file intact.
SaveResult saveVrdFile(const FieldStore& store, const std::string& name);

// A .vrd file written piece by piece as the parts of a calculation arrive, in any order: the
// records at their places at once, the header last, then put in place as SafeFile does. The
// caller writes every point of every set of the kind before commit.
class VrdWriter {
public:
    VrdWriter();
    ~VrdWriter(); // a file not committed is discarded
    VrdWriter(const VrdWriter&) = delete;
    VrdWriter& operator=(const VrdWriter&) = delete;

    // A file of `kind` (1 E, 2 H, 3 both) with `points` points a set. False with a message.
    bool open(const std::string& path, int32_t kind, std::size_t points, std::string& error);
    // The points [firstPoint, firstPoint + count) of the E set, or with `h` of the H set. A
    // failure is remembered and reported by commit.
    bool write(bool h, std::size_t firstPoint, const FieldPoint* points, std::size_t count);
    // Writes the header (the set's grid, power and what the values are) and puts the file in
    // place; the old file stays whole unless this returns true.
    bool commit(const GridSpec& grid, double power, const FieldMeta& meta, std::string& error);

private:
    std::unique_ptr<SafeFile> m_file;
    int32_t m_kind = 0;
    std::size_t m_points = 0;
};
