/*
 * Gives a general permission hint that sends the user to the administrator.
 */
#include "permission.h"

Text PermissionHint() {
    return TR("link", "当前用户没有使用这个串口的权限。请向管理员申请该设备的读写权限。");
}
