// One export job as the batch command and the form run it: the target is
// written under a temporary name beside it and moved into place only when
// whole, never over a file that exists, so no job leaves a half-written or
// an overwritten target behind.
#pragma once

#include "app/export_pipeline.h"

enum class ExportJobResult {
    Done,          // the target was written
    NoSource,      // the source file does not exist
    TargetExists,  // a file of the target's name exists (or appeared meanwhile)
    CannotRead,    // the source did not load as a model
    CannotWrite,   // no file can be made beside the target
    NotMoved,      // the finished file could not be moved into place
};

// Converts settings.source into settings.target (both with their
// extensions). Whatever the result, no temporary file is left.
ExportJobResult RunExportJob(const ExportSettings& settings, ExportProgressHook progress);
// For the program end while a job runs (a failed write, Escape, the close
// button, a signal): deletes the job's temporary file. True when a job was
// running.
bool AbandonExportJob();
