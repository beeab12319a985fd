/*
 * Values are produced in small pieces: fill cuts a range up, and fillPiece reads that part of the
 * files' sets into per-thread buffers, then takes either a stored magnitude or a quotient computed
 * by an ExposureRule. Along the way the judged sets are checked and the earliest bad record of
 * each is kept under a lock. Nothing is reported while filling, so a caller learns of bad records
 * by asking fault() afterwards.
 */
#include "streamedvalues.h"

#include "exposuresetup.h"
#include "vrdplanes.h"

#include <algorithm>
#include <cstdint>

StreamedValues::StreamedValues(std::vector<const VrdPlanes*> files, StreamedSet magnitude)
    : m_files(std::move(files)), m_magnitude(std::move(magnitude)) {}

// The fault arrays are sized from the member m_terms, since the parameter has been moved from by
// then; this relies on m_terms being declared before them. Slot 2t belongs to term t's E set, slot
// 2t + 1 to its H set.
StreamedValues::StreamedValues(std::vector<const VrdPlanes*> files, std::vector<StreamedTerm> terms)
    : m_files(std::move(files)), m_quotient(true), m_terms(std::move(terms)),
      m_faultAt(2 * m_terms.size(), SIZE_MAX), m_fault(2 * m_terms.size()) {}

void StreamedValues::fill(std::size_t first, std::size_t n, double* out) const {
    // A piece of a plane at a time: the kernel copies from the page cache into buffers that
    // stay in the core's cache (whole planes of 800 kB a set copy at half the speed).
    constexpr std::size_t kPiece = 1024;
    // For n = 2500 the pieces hold 1024, 1024 and 452 values.
    for (std::size_t at = 0; at < n; at += kPiece)
        fillPiece(first + at, std::min(kPiece, n - at), out + at);
}

void StreamedValues::fillPiece(std::size_t first, std::size_t n, double* out) const {
    // One buffer a set of each file, kept by the thread from one piece to the next.
    thread_local std::vector<std::vector<FieldPoint, UnsetAllocator<FieldPoint>>> buffers;
    // The buffers are shared by all objects used on this thread, so they only grow and may be
    // longer than this piece; the spans below are therefore cut to n.
    if (buffers.size() < 2 * m_files.size())
        buffers.resize(2 * m_files.size());
    for (std::size_t f = 0; f < m_files.size(); ++f)
        for (const bool h : {false, true}) {
            if (!(h ? m_files[f]->hasH() : m_files[f]->hasE()))
                continue;
            auto& b = buffers[2 * f + (h ? 1 : 0)];
            if (b.size() < n)
                b.resize(n);
            m_files[f]->read(h, first, n, b.data());
        }
    auto records = [&](const StreamedSet& s) -> std::span<const FieldPoint> {
        if (s.file >= 0)
            return {buffers[2 * std::size_t(s.file) + (s.h ? 1 : 0)].data(), n};
        // A set in memory may end before or inside the piece; its span is then empty or shorter,
        // and missing magnitudes become 0.
        if (first >= s.points.size())
            return {};
        return s.points.subspan(first, std::min(n, s.points.size() - first));
    };
    if (!m_quotient) {
        const std::span<const FieldPoint> p = records(m_magnitude);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = i < p.size() ? p[i].magnitude : 0;
        return;
    }
    std::vector<ExposureTerm> terms;
    terms.reserve(m_terms.size());
    for (std::size_t t = 0; t < m_terms.size(); ++t) {
        ExposureTerm term = m_terms[t].term;
        const StreamedSet* sets[2] = {&m_terms[t].e, &m_terms[t].h};
        for (std::size_t k = 0; k < 2; ++k) {
            const std::span<const FieldPoint> p = records(*sets[k]);
            (k ? term.h : term.e) = p;
            if (sets[k]->judged.empty())
                continue;
            const std::size_t bad = firstUnassessableRecord(p);
            if (bad == p.size())
                continue;
            const std::lock_guard<std::mutex> lock(m_lock);
            // Ranges may arrive in any order, so a lower record replaces a higher one and the
            // message kept does not depend on that order.
            if (first + bad < m_faultAt[2 * t + k]) {
                m_faultAt[2 * t + k] = first + bad;
                m_fault[2 * t + k] = exposureRecordMessage(p[bad], first + bad, sets[k]->judged);
            }
        }
        terms.push_back(term);
    }
    // The terms' spans start at record `first`, so the rule is indexed from 0 within the piece.
    const ExposureRule rule(std::move(terms));
    for (std::size_t i = 0; i < n; ++i)
        out[i] = rule.quotientAt(i);
}

std::string StreamedValues::fault() const {
    for (const VrdPlanes* f : m_files)
        if (std::string m = f->fault(); !m.empty())
            return m;
    const std::lock_guard<std::mutex> lock(m_lock);
    for (const std::string& m : m_fault)
        if (!m.empty())
            return m;
    return {};
}
