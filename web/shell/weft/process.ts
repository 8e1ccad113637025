import { pluginInvoke } from './invoke'

export const exit = (code = 0): Promise<void> => pluginInvoke('process', 'exit', { code })

// Runs the normal exit sequence and starts the app again with the same arguments.
export const relaunch = (): Promise<void> => pluginInvoke('process', 'restart')
