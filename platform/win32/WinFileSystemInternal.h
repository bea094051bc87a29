// Kinds of host file systems by their statfs type numbers, for the file layer and the shell's type
// detection: those the kernel makes up, whose files are never opened as files (reading one may
// block for good, /proc/kmsg, or have effects of its own), and local disk or memory ones, whose
// files are read at once (others, such as network and user-space file systems, may take long).
#pragma once

namespace lwplatform {

inline bool IsKernelFileSystemType(unsigned long type)
{
    switch (type) {
    case 0x9fa0:     // proc
    case 0x62656572: // sysfs
    case 0x1cd1:     // devpts
    case 0x64626720: // debugfs
    case 0x74726163: // tracefs
    case 0x73636673: // securityfs
    case 0x27e0eb:   // cgroup
    case 0x63677270: // cgroup2
    case 0x6165676c: // pstore
    case 0xcafe4a11: // bpf
    case 0x62656570: // configfs
    case 0x65735543: // fusectl
    case 0xde5e81e4: // efivarfs
    case 0x19800202: // mqueue
    case 0x42494e4d: // binfmt_misc
    case 0xf97cff8c: // selinuxfs
    case 0x43415d53: // smackfs
    case 0x6e736673: // nsfs
    case 0x0187:     // autofs
        return true;
    default:
        return false;
    }
}

inline bool IsLocalDiskFileSystemType(unsigned long type)
{
    switch (type) {
    case 0xef53:     // ext2, ext3, ext4
    case 0x58465342: // xfs
    case 0x9123683e: // btrfs
    case 0x01021994: // tmpfs
    case 0x858458f6: // ramfs
    case 0x794c7630: // overlayfs
    case 0x2fc12fc1: // zfs
    case 0xf2f52010: // f2fs
    case 0x52654973: // reiserfs
    case 0x3153464a: // jfs
    case 0x4d44:     // fat
    case 0x2011bab0: // exfat
    case 0x5346544e: // ntfs
    case 0x7366746e: // ntfs3
    case 0x73717368: // squashfs
    case 0x9660:     // iso9660
    case 0x15013346: // udf
    case 0x482b:     // hfs+
        return true;
    default:
        return false;
    }
}

} // namespace lwplatform
