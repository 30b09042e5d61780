/*
 * Gives RecordFiles' nested OpenFile type an empty definition and defaults the class's constructor
 * and destructor.
 */
#include "core/record_files.h"

namespace quirna {

struct RecordFiles::OpenFile {};

RecordFiles::RecordFiles() = default;
RecordFiles::~RecordFiles() = default;

} // namespace quirna
