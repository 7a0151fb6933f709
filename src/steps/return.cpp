/*
 * On commit, turns the number in the return-step control into a jump instruction in DictBuffer and
 * shows it in the text box.
 */
#include "return.h"

#include "generate.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/ui.h"

int RutrenCBK(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT)
        return 0;
    int n = 0;
    GetCtrlVal(panelHandle, PANEL_RETSTEP, &n);
    DictBuffer[0] = '#';
    DictBuffer[1] = 'R';
    // 48 is the code of '0', so 7 gives "07".
    DictBuffer[2] = static_cast<char>((48 + n / 10) & 0xFF);
    DictBuffer[3] = static_cast<char>((48 + n % 10) & 0xFF);
    DictBuffer[RETURN_TEXT_LENGTH] = '\0';
    ResetTextBox(panelHandle, PANEL_CODEBOX, DictBuffer);
    return 0;
}
