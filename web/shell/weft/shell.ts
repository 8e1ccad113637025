import { pluginInvoke } from './invoke'

// Opens an http, https, mailto or tel URL with the desktop's handler; anything else is refused by the host.
export const open = (path: string): Promise<void> => pluginInvoke('shell', 'open', { path })
