/* Card commands: one function per command of the card's command channel.
 *
 * Each returns 0 (or the answer itself, for the two seeks), or a negative
 * error: -5 for a failed transaction, -14, -22 and -25 for the general
 * refusals, and -1000 and below for the card statuses that mean something of
 * their own to that command.
 */
#ifndef TVRL_LPC_FUNC_H
#define TVRL_LPC_FUNC_H

#include <linux/types.h>

int tvrl_lpc_test_hrng(u32 mode);
int tvrl_lpc_test_command_route(void);
int tvrl_lpc_read_cur_userinfo_rec(void *rec);
int tvrl_lpc_check_authenticated_user_aum(void);
int tvrl_lpc_get_integrity_control_params(u8 selector, void *params);
int tvrl_lpc_set_integrity_control_params(u8 selector, const void *params);
int tvrl_lpc_mainlog_seek_record(s16 offset, u16 origin);
int tvrl_lpc_mainlog_read_record(void *rec);
int tvrl_lpc_integritylog_seek_record(s16 offset, u16 origin);
int tvrl_lpc_integritylog_read_record(void *rec);
int tvrl_lpc_read_userdb_rec(u16 number, void *rec);
/* The card's answer is a full u32, so it comes back through *answer, never as
 * the result. */
int tvrl_lpc_set_os_integrity_params(u32 first, u32 second, u32 *answer);
int tvrl_lpc_update_os_integrity_params(u16 count, const void *entries);
int tvrl_lpc_read_ibutton_id_sn(void *id_sn);
int tvrl_lpc_read_ibutton_page(u16 page, void *data);
int tvrl_lpc_write_ibutton_page(const void *page);
int tvrl_lpc_read_device_id_data(void *data);

#endif
