/*
 * Gives checks do-nothing hooks, memberwise copying, and direct access to their name, description
 * and progress event.
 */
#include "validation/validationplugin.h"

namespace kel4 {

IValidationPlugin::IValidationPlugin(CValidationManager* manager) : manager_(manager) {}

IValidationPlugin::IValidationPlugin(const IValidationPlugin& other) = default;

// Copies manager_ too, so the target then points to other's manager.
IValidationPlugin& IValidationPlugin::operator=(const IValidationPlugin& other) = default;

IValidationPlugin::~IValidationPlugin() = default;

void IValidationPlugin::PreValidate() {}

void IValidationPlugin::PostValidate() {}

// Writing through the reference renames the check; it dangles once the check is destroyed.
std::string& IValidationPlugin::GetName() { return name_; }

std::string& IValidationPlugin::GetDescription() { return description_; }

CValidationManager* IValidationPlugin::GetManager() { return manager_; }

iEvent<int>& IValidationPlugin::OnProgress() { return progress_; }

}  // namespace kel4
