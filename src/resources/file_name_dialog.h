// Dialog 203: the operator names the picture file.
#pragma once

#include "ui/dialog.h"

namespace vistaro {

inline constexpr int IDD_ENTER_FILE_NAME = 203;

enum FileNameControl : int {
    IDC_FILE_OK = 1,
    IDC_FILE_CANCEL = 2,
    IDC_FILE_NAME = 1214,
    IDC_FILE_PATH = 1215,
    IDC_FILE_TYPE_LABEL = 1216,
    IDC_FILE_TYPE = 1217,
    IDC_FILE_PATH_LABEL = 1222,  // labels without numbers of their own
    IDC_FILE_NAME_LABEL = 1223,
};

extern const DialogTemplate kEnterFileNameTemplate;

}  // namespace vistaro
