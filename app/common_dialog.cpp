#include "app/common_dialog.h"

namespace app {

CommonDialog::CommonDialog(Services& services) : services_(services) {}

bool CommonDialog::ShowOpen() {
    return show(false);
}
bool CommonDialog::ShowSave() {
    return show(true);
}

bool CommonDialog::show(bool save) {
    FileDialogRequest request;
    request.save = save;
    request.title = DialogTitle;
    request.default_extension = DefaultExt;
    request.file_name = file_name_;
    auto chosen = services_.file_dialog(request);
    if (!chosen) {
        return false;
    }
    file_name_ = std::move(*chosen);
    return true;
}

}  // namespace app
