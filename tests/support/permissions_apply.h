// File permissions for a test that runs as the superuser (as CI does): while a
// PermissionsApply lives, the calling thread loses the two capabilities that let the
// superuser read and search what its mode forbids, so a folder or file of mode 0 stops it as
// it stops any user. The capabilities stay permitted and are raised again at the end; files
// keep their owner, so the test's clean-up is unaffected. Without those capabilities (not the
// superuser) it changes nothing.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class PermissionsApply {
 public:
  PermissionsApply() {
    m_saved = Get();
    Capabilities lowered = m_saved;
    lowered.data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    Set(lowered);
  }
  ~PermissionsApply() { Set(m_saved); }
  PermissionsApply(const PermissionsApply&) = delete;
  PermissionsApply& operator=(const PermissionsApply&) = delete;

 private:
  struct Capabilities {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  };
  static Capabilities Get() {
    Capabilities capabilities;
    syscall(SYS_capget, &capabilities.header, capabilities.data);
    return capabilities;
  }
  static void Set(Capabilities capabilities) {
    syscall(SYS_capset, &capabilities.header, capabilities.data);
  }

  Capabilities m_saved;
};
