import { pluginInvoke } from './invoke'

export type Permission = 'granted' | 'denied' | 'default'

export interface NotificationOptions {
  title: string
  body?: string
  icon?: string
}

// A click on a posted notification arrives as this event (payload: the notification's id) after "main" is focused.
export const NOTIFICATION_CLICKED = 'notification://clicked'

export const isPermissionGranted = (): Promise<boolean> => pluginInvoke('notification', 'is_permission_granted')

export const requestPermission = (): Promise<Permission> => pluginInvoke('notification', 'request_permission')

// Resolves with the id the desktop's notification service gave the notification.
export const sendNotification = (options: NotificationOptions): Promise<number> => pluginInvoke('notification', 'notify', { options })
