// A host built against the installed library: one passing and one failing run.
#include <kelvalidation.h>

int main() {
  kel4::CValidationManager manager;
  manager.AddPreMountValidation(new kel4::CChkStats(&manager));
  manager.AddPostMountValidation(new kel4::CChkTypeLoad(&manager));
  const bool passes = manager.ValidatePreMount() == 0;
  const bool failsWithoutInstance =
      manager.ValidatePostMount(kel4::KELPtr<kel4::IKELInstance>()) == -1;
  return passes && failsWithoutInstance && manager.Failed() ? 0 : 1;
}
