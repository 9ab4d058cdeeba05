#include "window/common_dialog.h"

#include "window/services.h"

namespace plim {

CommonDialog::CommonDialog(Services& services, QWidget* owner)
    : services_(services), owner_(owner) {}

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
    const auto chosen = services_.FileDialog(owner_, request);
    if (!chosen) {
        return false;
    }
    file_name_ = *chosen;
    return true;
}

}  // namespace plim
