/*
 * Reads ranges of records from an opened .vrd file straight into the caller's buffer and keeps the
 * lowest-numbered faulty record for fault(). Each read computes its own file position and leaves
 * the header alone, so only the fault fields need the mutex.
 */
#include "vrdplanes.h"

#include "readat.h"
#include "vrdfile.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include <unistd.h>

VrdPlanes::~VrdPlanes() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool VrdPlanes::open(const std::string& path, std::string& error) {
    if (m_fd >= 0)
        ::close(m_fd);
    m_path = path;
    m_fd = openVrdFile(path, m_header, error);
    return m_fd >= 0;
}

void VrdPlanes::keepFault(std::size_t record, bool truncated) const {
    const std::lock_guard<std::mutex> lock(m_faultLock);
    // Threads may report in any order, so the lowest record number wins.
    if (m_faultRecord == 0 || record < m_faultRecord) {
        m_faultRecord = record;
        m_faultTruncated = truncated;
    }
}

void VrdPlanes::read(bool h, std::size_t first, std::size_t n, FieldPoint* to) const {
    // The H set follows the E set in a file of both.
    const std::size_t before = h && m_header.kind == 3 ? points() : 0;
    // In a kind 3 file of 1000 points, first = 5 of H lies 1005 records past the header.
    const off_t at = off_t(sizeof(VrdHeader) + (before + first) * sizeof(FieldPoint));
    auto* bytes = reinterpret_cast<char*>(to);
    const std::size_t want = n * sizeof(FieldPoint);
    const std::size_t got = readAt(m_fd, bytes, want, std::size_t(at));
    if (got < want) {
        std::memset(bytes + got, 0, want - got);
        // If 2.5 records arrive from first = 10, record 13 is cut short, and only the 2 whole ones
        // are checked below.
        keepFault(before + first + got / sizeof(FieldPoint) + 1, true);
        n = got / sizeof(FieldPoint);
    }
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(to[i].magnitude)) {
            keepFault(before + first + i + 1, false);
            break;
        }
}

std::string VrdPlanes::fault() const {
    const std::lock_guard<std::mutex> lock(m_faultLock);
    return m_faultRecord == 0 ? std::string()
                              : vrdRecordFault(m_path, m_faultRecord, m_faultTruncated);
}
