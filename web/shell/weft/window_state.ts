import { pluginInvoke } from './invoke'

export const saveWindowState = (): Promise<void> => pluginInvoke('window-state', 'save_window_state', { flags: 0xff })

export const restoreState = (label = 'main'): Promise<void> => pluginInvoke('window-state', 'restore_state', { label, flags: 0xff })

export const filename = (): Promise<string> => pluginInvoke('window-state', 'filename')
