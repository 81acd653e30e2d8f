// SPDX-License-Identifier: GPL-2.0
/*
 * /proc/hw_tpm: the current user as the card reports it, one "name,value" line
 * per field.
 */
#include <linux/errno.h>
#include <linux/proc_fs.h>
#include <linux/seq_file.h>
#include <linux/slab.h>

#include "tvrl_lpc_func.h"
#include "tvrl_main.h"
#include "tvrl_proc_itf.h"
#include "tvrl_records.h"

// Any flag byte other than TVRL_FLAG_ON prints as OFF, including unexpected values.
static const char *on_off(u8 flag)
{
	return flag == TVRL_FLAG_ON ? "ON" : "OFF";
}

// Any type outside the two known ones prints as "Unknown" rather than as its number.
static const char *aum_type_name(u16 type)
{
	switch (type) {
	case TVRL_AUM_TYPE_USER:
		return "User";
	case TVRL_AUM_TYPE_ADMIN:
		return "User/Administrator";
	default:
		return "Unknown";
	}
}

// Each field line begins with its own newline, so the output is the header, one line per field and
// a single final newline. The %.32s precision stops at 32 characters even when a name field has no
// terminating NUL.
static void tvrl_proc_print_user(struct seq_file *m,
				 const struct cur_userinfo_rec *rec)
{
	const struct card_person *p = &rec->person;
	int i;

	seq_puts(m, "Field name,Field value");
	seq_puts(m, "\nID SN,");
	// Each ID byte is printed as two uppercase hex digits with no separator, so the value is twice
	// TVRL_AUM_ID_LEN characters long.
	for (i = 0; i < TVRL_AUM_ID_LEN; i++)
		seq_printf(m, "%02X", rec->id_sn[i]);
	seq_printf(m, "\nUser last name,%.32s", p->last_name);
	seq_printf(m, "\nUser first name,%.32s", p->first_name);
	seq_printf(m, "\nUser fathers name,%.32s", p->fathers_name);
	seq_printf(m, "\nUser login,%.32s", p->login);
	seq_printf(m, "\nAUM type,%s", aum_type_name(rec->aum_type));
	seq_printf(m, "\nSuccess logons count,%u", rec->successful_logons);
	seq_printf(m, "\nFailed logons count,%u", rec->failed_logons);
	seq_printf(m, "\nBlocked account flag,%s", on_off(rec->blocked));
	seq_printf(m, "\nAdministrator account flag,%s",
		   on_off(rec->administrator));
	seq_printf(m, "\nManual password change enable flag,%s",
		   on_off(rec->password_change_enabled));
	seq_printf(m, "\nAutologon enabled flag,%s",
		   on_off(rec->autologon_enabled));
	seq_puts(m, "\n");
}

static int tvrl_proc_show(struct seq_file *m, void *v)
{
	struct cur_userinfo_rec *rec;

	// The device can go away between open and read, so the check is repeated here.
	if (!tvrl_dev_found)
		return -ENODEV;
	// The record is zeroed before the card fills it and is freed on both the error and the print
	// path.
	rec = kzalloc(sizeof(*rec), GFP_KERNEL);
	if (!rec)
		return -ENOMEM;
	// A failed card read still returns 0: the reader gets the text DEVICE ERROR instead of a read
	// error.
	if (tvrl_lpc_read_cur_userinfo_rec(rec))
		seq_puts(m, "DEVICE ERROR");
	else
		tvrl_proc_print_user(m, rec);
	kfree(rec);
	return 0;
}

static int tvrl_proc_open(struct inode *inode, struct file *filp)
{
	if (!tvrl_dev_found)
		return -ENODEV;
	return single_open(filp, tvrl_proc_show, NULL);
}

static const struct file_operations tvrl_proc_fops = {
	.open = tvrl_proc_open,
	.read = seq_read,
	.llseek = seq_lseek,
	.release = single_release,
};

static struct proc_dir_entry *tvrl_proc_entry;

int tvrl_register_procfs_entry(void)
{
	// The entry is readable by everyone (0444) and sits at the /proc root. Any creation failure is
	// reported as -ENOMEM.
	tvrl_proc_entry = proc_create("hw_tpm", 0444, NULL, &tvrl_proc_fops);
	return tvrl_proc_entry ? 0 : -ENOMEM;
}

int tvrl_unregister_procfs_entry(void)
{
	// The pointer is cleared, so a second call, or a call after a failed registration, removes
	// nothing. The function always returns 0.
	if (tvrl_proc_entry)
		remove_proc_entry("hw_tpm", NULL);
	tvrl_proc_entry = NULL;
	return 0;
}
