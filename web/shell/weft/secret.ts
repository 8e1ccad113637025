import { pluginInvoke } from './invoke'

// Values sealed with the key the host keeps in the desktop's secret service; the key never reaches the page.
export const protect = (value: string): Promise<string> => pluginInvoke('secret', 'protect', { value })
export const unprotect = (value: string): Promise<{ value: string; protected: boolean }> => pluginInvoke('secret', 'unprotect', { value })
