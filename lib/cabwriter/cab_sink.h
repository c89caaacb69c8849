// Where the writer puts a cabinet's bytes: a string in memory or a file on disk.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace cabwriter {

class Sink {
public:
    virtual ~Sink() = default;
    virtual void write(const char* p, size_t n) = 0;
    virtual void finish() {}
    void write(const std::string& s) { write(s.data(), s.size()); }
};

class StringSink : public Sink {
public:
    explicit StringSink(std::string& out) : out_(out) {}
    void write(const char* p, size_t n) override { out_.append(p, n); }

private:
    std::string& out_;
};

class FileSink : public Sink {
public:
    explicit FileSink(std::filesystem::path path);
    void write(const char* p, size_t n) override;
    void finish() override;

private:
    std::filesystem::path path_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f_;
};

}  // namespace cabwriter
