#include "permission.h"

// Serial devices belong to the group dialout.
Text PermissionHint() {
    return TR("link", "当前用户没有使用这个串口的权限。请把用户加入 dialout 组"
                      "（sudo usermod -aG dialout $USER），重新登录后再试。");
}
