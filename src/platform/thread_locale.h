#pragma once
// Numbers written or parsed while a scope lives use the "C" conventions
// ('.' as decimal separator) on the calling thread only; the process
// locale and other threads are left alone.

class OzmPlatformCLocaleScope
{
public:
    OzmPlatformCLocaleScope();
    ~OzmPlatformCLocaleScope();
    OzmPlatformCLocaleScope(const OzmPlatformCLocaleScope&) = delete;
    OzmPlatformCLocaleScope& operator=(const OzmPlatformCLocaleScope&) = delete;

private:
    void* mLocale = nullptr;
    void* mPrevious = nullptr;
};
