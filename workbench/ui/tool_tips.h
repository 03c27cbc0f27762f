// Tooltips on the window's controls, beside their status-bar tips (which stay as they are):
// what each control does, in a sentence; the device lists name each device's size.
#pragma once

class QComboBox;
class QWidget;

namespace workbench {

class DeviceCatalogue;

// Gives every named control under `root` that has no tooltip yet its tooltip.
void AddToolTips(QWidget* root);

// Each entry of a device list gets its device's size as its tooltip, and the list itself that
// of the selected device, kept up to date as the selection changes.
void ShowDeviceSizes(QComboBox* list, const DeviceCatalogue& devices);

}  // namespace workbench
