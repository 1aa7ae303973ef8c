// The program's own .ini reader and writer.
#pragma once

#include <cstdint>
#include <cstdio>

int32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultText, char* buffer,
                                int32_t bufferSize, const char* fileName);
int32_t GetPrivateProfileInt(const char* section, const char* key, int32_t defaultValue, const char* fileName);
int32_t WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName);
void ReportProfileError(FILE* out, const char* section, const char* key, const char* fileName);
