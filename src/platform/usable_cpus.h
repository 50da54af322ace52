#pragma once
// How many CPUs this process may keep busy at once: the CPUs its affinity
// mask allows, capped by the CPU quota of its control group where one is
// set (a container's limit, `taskset`, `systemd-run -p CPUQuota=`). The
// machine's core count overstates both.

// At least 1; read afresh on each call.
int OzmPlatformUsableCpus();

// The CPUs a control group's quota allows, rounded up, or 0 for no quota:
// `cpu.max` of a version-2 group ("max 100000" or "150000 100000"), or
// version 1's `cpu.cfs_quota_us` and `cpu.cfs_period_us` (-1: no quota).
int OzmPlatformCpusOfQuotaV2(const char* cpuMax);
int OzmPlatformCpusOfQuotaV1(const char* quotaUs, const char* periodUs);
