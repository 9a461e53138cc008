/*
 * Replaces a whole file by way of a temporary sibling, and clears siblings that earlier processes
 * left. The writer names its temporary from a shared prefix plus the process id; a failed step
 * goes through one lambda that reports the message and unlinks the temporary once it exists. The
 * cleanup matches that prefix on bare file names, so both spellings of the suffix must stay the
 * same.
 */
#include "engine/core/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace engine {
namespace fs = std::filesystem;

namespace {
std::string Errno(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// One write may take fewer bytes than asked, so the loop drops what was taken and continues; an
// interrupted call is simply retried.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// A bare name such as "a.json" has an empty parent, which open() cannot use, so "." stands in.
std::string FolderOf(const std::string& path) {
    fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}
}  // namespace

std::string AtomicTempPrefix(const std::string& path) { return path + ".tmp-"; }

bool WriteFileAtomically(const std::string& path, std::string_view contents, std::string* error) {
    auto fail = [&](std::string message, const std::string& temp) {
        if (error) *error = std::move(message);
        if (!temp.empty()) ::unlink(temp.c_str());
        return false;
    };
    // The pid keeps two processes sharing a folder from writing the same temporary file.
    const std::string temp = AtomicTempPrefix(path) + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(Errno("cannot create", temp), {});
    if (!WriteAll(fd, contents)) {
        // Built before close(), which may overwrite errno.
        std::string m = Errno("cannot write", temp);
        ::close(fd);
        return fail(m, temp);
    }
    // Must come before the rename, or a power cut could leave the new name on unwritten data.
    if (::fsync(fd) != 0) {
        std::string m = Errno("cannot sync", temp);
        ::close(fd);
        return fail(m, temp);
    }
    if (::close(fd) != 0) return fail(Errno("cannot close", temp), temp);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail(Errno("cannot replace", path), temp);
    const std::string folder = FolderOf(path);
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        // The new contents are in place either way; a failed folder sync only risks the
        // rename being lost on power failure, leaving the complete old file.
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void RemoveStaleAtomicTemps(const std::string& path) {
    std::error_code ec;
    const fs::path target(path);
    // For "saves/a.json" this matches "a.json.tmp-812".
    const std::string prefix = target.filename().string() + ".tmp-";
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) == 0) fs::remove(it->path(), ec);
    }
}

}  // namespace engine
