/* Power states carried by power requests. */
#ifndef WDM_POWER_H
#define WDM_POWER_H

/* PowerSystemMaximum is 7, the POWER_SYSTEM_MAXIMUM that sizes DeviceState in DEVICE_CAPABILITIES. */
typedef enum _SYSTEM_POWER_STATE {
	PowerSystemUnspecified = 0,
	PowerSystemWorking = 1,
	PowerSystemSleeping1 = 2,
	PowerSystemSleeping2 = 3,
	PowerSystemSleeping3 = 4,
	PowerSystemHibernate = 5,
	PowerSystemShutdown = 6,
	PowerSystemMaximum = 7
} SYSTEM_POWER_STATE;

/* Implicit numbering gives D0 through D3 the values 1 to 4, so PowerDeviceMaximum is 5. */
typedef enum _DEVICE_POWER_STATE {
	PowerDeviceUnspecified = 0,
	PowerDeviceD0,
	PowerDeviceD1,
	PowerDeviceD2,
	PowerDeviceD3,
	PowerDeviceMaximum
} DEVICE_POWER_STATE;

/* Holds either kind of state; a POWER_STATE_TYPE passed alongside tells which member is meant. */
typedef union _POWER_STATE {
	SYSTEM_POWER_STATE SystemState;
	DEVICE_POWER_STATE DeviceState;
} POWER_STATE;

typedef enum _POWER_STATE_TYPE {
	SystemPowerState = 0,
	DevicePowerState
} POWER_STATE_TYPE;

typedef enum _POWER_ACTION {
	PowerActionNone = 0,
	PowerActionSleep = 2
} POWER_ACTION;

#endif
