#pragma once
// The values of a boundary read from .vrd files a range of records at a time (VrdPlanes), beside
// sets already in memory: no copy of a whole field is made, and each record read from a file is
// checked as it goes by, with the checks a load and an assessment give it.

#include "exposure.h"
#include "isosurface.h"

#include <cstddef>
#include <mutex>
#include <span>
#include <string>
#include <vector>

class VrdPlanes;

// Where the records of one set come from.
struct StreamedSet {
    std::span<const FieldPoint> points; // a set in memory (checked when it was loaded), or
    int file = -1;                      // the file it is read from (an index of the files)
    bool h = false;                     // that file's H set (else its E set)
    // A set read from a file whose quotient is judged: its name in the message of the record
    // check ("FILE (E field)"); empty for the others.
    std::string judged;
};

// One source of the quotient: its levels and factors, and where its sets are read (the term's
// own spans are not used).
struct StreamedTerm {
    ExposureTerm term;
    StreamedSet e, h;
};

class StreamedValues : public BoundaryValues {
public:
    // Every set of every file is read for each range asked for, whether a value needs it or not:
    // each record then gets the load's check.
    StreamedValues(std::vector<const VrdPlanes*> files, StreamedSet magnitude);
    StreamedValues(std::vector<const VrdPlanes*> files, std::vector<StreamedTerm> terms);
    void fill(std::size_t first, std::size_t n, double* out) const override;
    // The first fault of the records read so far: a file's as its load gives it (the files in
    // their order), then the record check's of the judged sets (in the terms' order, E before
    // H); "" when none.
    std::string fault() const;

private:
    void fillPiece(std::size_t first, std::size_t n, double* out) const;
    std::vector<const VrdPlanes*> m_files;
    bool m_quotient = false;
    StreamedSet m_magnitude;
    std::vector<StreamedTerm> m_terms;
    mutable std::mutex m_lock;
    // For each term's E and H: the first unassessable record found (SIZE_MAX: none) and its
    // message.
    mutable std::vector<std::size_t> m_faultAt;
    mutable std::vector<std::string> m_fault;
};
