#include "platform/usable_cpus.h"

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {
// The first line of a small file, or an empty text.
std::string FirstLine(const std::string& path)
{
    std::string line;
    if (FILE* file = std::fopen(path.c_str(), "re"))
    {
        char buffer[256];
        if (std::fgets(buffer, sizeof buffer, file)) line = buffer;
        std::fclose(file);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

int CpusOf(long long quota, long long period)
{
    if (quota <= 0 || period <= 0) return 0;
    return int((quota + period - 1) / period);
}

// The smallest quota between the process's group and the root of the
// version-2 hierarchy: a parent's limit binds its children too.
int QuotaV2(const std::string& group)
{
    int least = 0;
    std::string path = group;
    for (;;)
    {
        int cpus = OzmPlatformCpusOfQuotaV2(FirstLine("/sys/fs/cgroup" + path + "/cpu.max").c_str());
        if (cpus > 0 && (least == 0 || cpus < least)) least = cpus;
        if (path.empty() || path == "/") break;
        path.erase(path.find_last_of('/'));
    }
    return least;
}

// Version 1 mounts the cpu controller alone or with cpuacct; a container
// may see its own group at the mount's root.
int QuotaV1(const std::string& group)
{
    for (const char* mount : {"/sys/fs/cgroup/cpu,cpuacct", "/sys/fs/cgroup/cpu"})
    {
        for (const std::string& path : {std::string(mount) + group, std::string(mount)})
        {
            std::string quota = FirstLine(path + "/cpu.cfs_quota_us");
            if (quota.empty()) continue;
            return OzmPlatformCpusOfQuotaV1(quota.c_str(), FirstLine(path + "/cpu.cfs_period_us").c_str());
        }
    }
    return 0;
}

// The quota of the process's control group: "0::/path" names a version-2
// group, "N:cpu,cpuacct:/path" a version-1 one.
int GroupQuota()
{
    FILE* file = std::fopen("/proc/self/cgroup", "re");
    if (!file) return 0;
    int cpus = 0;
    char buffer[1024];
    while (cpus == 0 && std::fgets(buffer, sizeof buffer, file))
    {
        std::string line(buffer);
        while (!line.empty() && line.back() == '\n') line.pop_back();
        std::size_t first = line.find(':');
        std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        std::string controllers = line.substr(first + 1, second - first - 1);
        std::string group = line.substr(second + 1);
        if (controllers.empty())
            cpus = QuotaV2(group);
        else if ((',' + controllers + ',').find(",cpu,") != std::string::npos)
            cpus = QuotaV1(group);
    }
    std::fclose(file);
    return cpus;
}
}  // namespace

int OzmPlatformCpusOfQuotaV2(const char* cpuMax)
{
    long long quota = 0, period = 0;
    if (!cpuMax || std::sscanf(cpuMax, "%lld %lld", &quota, &period) != 2) return 0;  // "max ...": none
    return CpusOf(quota, period);
}

int OzmPlatformCpusOfQuotaV1(const char* quotaUs, const char* periodUs)
{
    if (!quotaUs || !periodUs) return 0;
    return CpusOf(std::atoll(quotaUs), std::atoll(periodUs));
}

int OzmPlatformUsableCpus()
{
    int cpus = 0;
    cpu_set_t mask;
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) cpus = CPU_COUNT(&mask);
    if (cpus <= 0) cpus = int(std::thread::hardware_concurrency());
    int quota = GroupQuota();
    if (quota > 0 && quota < cpus) cpus = quota;
    return cpus > 0 ? cpus : 1;
}
