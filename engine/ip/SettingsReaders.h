// The small INI, registry and frame helpers that the loader and single steps share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/common/IniNumbers.h"
#include "platform/profile/ProfileSectionReader.h"

double ReadIniReal(const std::string& section, const char* key, double defaultValue, const std::string& file);
// The same from a section read key after key.
double ReadIniReal(const qn::ProfileSectionReader& section, const char* key, double defaultValue);
int32_t ReadIniIntText(const std::string& section, const char* key, int32_t defaultValue, const std::string& file);
int32_t ReadIniIntText(const qn::ProfileSectionReader& section, const char* key, int32_t defaultValue);
// The platform's private-profile integer reader, its 32 bits kept as they are.
uint32_t ReadIniInt(const std::string& section, const char* key, int32_t defaultValue, const std::string& file);
// Text value of at most 255 characters.
std::string ReadIniText(const std::string& section, const char* key, const std::string& defaultValue,
                        const std::string& file);
void WriteIniReal(const std::string& section, const char* key, double value, const std::string& file);

// A 4-byte value of the current image's key below HKEY_LOCAL_MACHINE; 0 when the key or value is
// missing, unreadable or longer than 4 bytes.
uint32_t ReadRegistryDword(const char* valueName);

// The mean of the frame's bytes, rounded half up; 0 for an empty frame.
int32_t FrameMean(const uint8_t* raw, int32_t width, int32_t height);
// The sum of n bytes by each form FrameMean may take on this processor, the plain loop first.
std::vector<uint64_t> ByteSumByEachForm(const uint8_t* raw, uint64_t n);
