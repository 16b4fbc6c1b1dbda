#include "app/export_job.h"

#include <string>

#include "runtime/platform/os_files.h"
#include "runtime/platform/os_services.h"

namespace {

// The temporary file of the running job; empty between jobs.
std::string gTemporary;

// A name beside the target, in the same folder, that nothing uses yet.
std::string TemporaryNameFor(const std::string& target) {
    const size_t slash = target.find_last_of('/');
    const size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
    for (int attempt = 0;; ++attempt) {
        std::string name = target.substr(0, baseStart);
        name += '.';
        name.append(target, baseStart, std::string::npos);
        name += ".part";
        name += std::to_string(PlatformProcessId());
        if (attempt > 0) {
            name += '-';
            name += std::to_string(attempt);
        }
        if (PlatformPathKind(name.c_str()) == PathKind::Missing) return name;
    }
}

void Forget() {
    if (!gTemporary.empty()) PlatformDeleteFile(gTemporary.c_str());
    gTemporary.clear();
}

}  // namespace

ExportJobResult RunExportJob(const ExportSettings& settings, ExportProgressHook progress) {
    const std::string source = settings.source.text, target = settings.target.text;
    if (PlatformPathKind(source.c_str()) != PathKind::File) return ExportJobResult::NoSource;
    if (PlatformPathKind(target.c_str()) != PathKind::Missing) return ExportJobResult::TargetExists;

    // The temporary file is made first: a folder that takes no new file is
    // reported, not found out by a failing write.
    gTemporary = TemporaryNameFor(target);
    const PlatformFile probe = PlatformOpenFile(gTemporary.c_str(), FileOpenMode::CreateAlways);
    if (probe == kNoFile) {
        gTemporary.clear();
        return ExportJobResult::CannotWrite;
    }
    PlatformCloseFile(probe);

    ExportSettings job;
    job.source = settings.source;
    StringAssignText(job.target, gTemporary.c_str());
    job.shrink = settings.shrink;
    job.scale = settings.scale;
    job.frames = settings.frames;
    if (RunExport(job, progress) == ExportResult::CannotRead) {
        Forget();
        return ExportJobResult::CannotRead;
    }
    if (!PlatformMoveFileNoReplace(gTemporary.c_str(), target.c_str())) {
        const bool exists = PlatformPathKind(target.c_str()) != PathKind::Missing;
        Forget();
        return exists ? ExportJobResult::TargetExists : ExportJobResult::NotMoved;
    }
    gTemporary.clear();
    return ExportJobResult::Done;
}

bool AbandonExportJob() {
    if (gTemporary.empty()) return false;
    Forget();
    return true;
}
