// The build without the instrument product: the frame runs unbound.
#include "scope/ui/model_access.h"
#include "scope/ui/product_model.h"

namespace scope::ui {

// With no product, every entry point gives null or false.
std::unique_ptr<IScopeModel> CreateProductModel() { return nullptr; }

CProduct* ProductOf(IScopeModel*) { return nullptr; }

// Load and save both fail; the reason is filled in only when a pointer is given.
bool LoadDocumentFile(IScopeModel*, const QString&, QString* error) {
  if (error) *error = QStringLiteral("This build holds no instrument model.");
  return false;
}

bool SaveDocumentFile(IScopeModel*, const QString&, QString* error) {
  if (error) *error = QStringLiteral("This build holds no instrument model.");
  return false;
}

std::unique_ptr<DeviceWorkers> StartDeviceWorkers(IScopeModel*, IFrameLink&, std::function<void()>) { return nullptr; }

}  // namespace scope::ui
