// A settings document of another session, for tests that open one.
#pragma once

#include <memory>

#include <QString>

#include "scope/instrument/product.h"
#include "scope/model/core/channel.h"
#include "scope/ui/model_access.h"
#include "scope/ui/product_model.h"

namespace scope::ui::testing {

// Writes to `path` the document of a session with CH1 at 500 mV/div
// (entry 9 of the volts/div list) with probe x10 and CH2 AC coupled; false
// with *error when it cannot be written.
inline bool WriteOtherSessionDocument(const QString& path, QString* error) {
  std::unique_ptr<IScopeModel> other = CreateProductModel();
  CProduct* product = other ? ProductOf(other.get()) : nullptr;
  if (product == nullptr) {
    *error = QStringLiteral("no product model");
    return false;
  }
  product->GetChannel(0)->SetVoltIndex(9);
  product->GetChannel(0)->SetProbe(1);
  product->GetChannel(1)->SetCoupling(1);
  return SaveDocumentFile(other.get(), path, error);
}

}  // namespace scope::ui::testing
