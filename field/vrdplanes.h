#pragma once
// A .vrd file read a range of records at a time (a few Z planes), for a pass over a field that
// need not keep it whole: the boundary reads each plane into a buffer it reuses, where a load
// would first have the kernel clear fresh pages for every record. The header is checked as a
// load checks it, and every record read is checked as a load checks it; the first fault by
// record number is reported as a load reports it.

#include "records.h"

#include <cstddef>
#include <mutex>
#include <string>

class VrdPlanes {
public:
    VrdPlanes() = default;
    ~VrdPlanes();
    VrdPlanes(const VrdPlanes&) = delete;
    VrdPlanes& operator=(const VrdPlanes&) = delete;

    // Opens the file and checks its header; false with the message a load gives.
    bool open(const std::string& path, std::string& error);
    const std::string& path() const { return m_path; }
    const VrdHeader& header() const { return m_header; }
    bool hasE() const { return m_header.kind == 1 || m_header.kind == 3; }
    bool hasH() const { return m_header.kind == 2 || m_header.kind == 3; }
    std::size_t points() const { return std::size_t(m_header.pointCount); }

    // Reads the records [first, first + n) of the E set (with `h`: of the H set) into `to`,
    // from any thread. A record the file no longer holds (it shrank since it was opened) is left
    // as zeros; that and a magnitude that is not a finite number are kept for fault().
    void read(bool h, std::size_t first, std::size_t n, FieldPoint* to) const;
    // The load's message for the first faulty record read so far, or "".
    std::string fault() const;

private:
    std::string m_path;
    VrdHeader m_header;
    int m_fd = -1;
    mutable std::mutex m_faultLock;
    mutable std::size_t m_faultRecord = 0; // 1-based over all sets; 0: none
    mutable bool m_faultTruncated = false;
    void keepFault(std::size_t record, bool truncated) const;
};
