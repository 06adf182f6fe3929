// The scope application's model: the instrument product behind IScopeModel.
#pragma once

#include <functional>
#include <memory>

#include <QString>

namespace scope {
class IFrameLink;
}

namespace scope::ui {

class IScopeModel;

// The two worker threads of the link engine, running over a model.
class DeviceWorkers {
 public:
  virtual ~DeviceWorkers() = default;
  // The link through which requests reach the threads.
  virtual IFrameLink* Link() = 0;
  // The close sequence; `pump` serves what the workers send to the frame
  // while the frame waits for them.
  virtual void Stop(const std::function<void()>& pump) = 0;
};

// Starts the worker threads for the model's product, notifying `frame`;
// `invalidate` runs on the data thread when the view is to be redrawn. Null
// when the model has no product or this build has no link engine.
std::unique_ptr<DeviceWorkers> StartDeviceWorkers(IScopeModel* model, IFrameLink& frame,
                                                  std::function<void()> invalidate);

// The application's product, with every part built and its defaults
// applied; null when the product is not part of this build.
std::unique_ptr<IScopeModel> CreateProductModel();

// Reads a ".spj" document into the model; false with a reason otherwise.
bool LoadDocumentFile(IScopeModel* model, const QString& path, QString* error);
// Writes the model's document to a ".spj" file; false with a reason otherwise.
bool SaveDocumentFile(IScopeModel* model, const QString& path, QString* error);

}  // namespace scope::ui
