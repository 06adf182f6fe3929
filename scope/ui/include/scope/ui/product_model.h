// The scope application's model: the instrument product behind IScopeModel.
#pragma once

#include <memory>

#include <QString>

namespace scope::ui {

class IScopeModel;

// The application's product, with every part built and its defaults
// applied; null when the product is not part of this build.
std::unique_ptr<IScopeModel> CreateProductModel();

// Reads a ".spj" document into the model; false with a reason otherwise.
bool LoadDocumentFile(IScopeModel* model, const QString& path, QString* error);
// Writes the model's document to a ".spj" file; false with a reason otherwise.
bool SaveDocumentFile(IScopeModel* model, const QString& path, QString* error);

}  // namespace scope::ui
