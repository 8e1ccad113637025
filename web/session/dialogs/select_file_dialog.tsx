// "Select file": the quick file opener. The server searches the working directory as the user
// types; the chosen file opens as a tab of the side panel, which opens if it was closed.
import { useParams } from '@solidjs/router'
import type { JSX } from 'solid-js'
import { useSDK } from '../../client/contexts'
import { lastPathSegment, parentPath } from '../../client/paths'
import { useDialog } from '../../shell/dialog'
import { Dialog } from '../../shell/dialog_frame'
import { useLayout } from '../../shell/layout'
import { List } from '../../shell/list'
import { useFile } from '../file'
import { FileIcon } from '../ui'
import './dialogs.css'

export function SelectFileDialog(): JSX.Element {
  const sdk = useSDK()
  const params = useParams<{ id?: string }>()
  const layout = useLayout()
  const file = useFile()
  const dialog = useDialog()
  const tabs = layout.tabs({ directory: sdk.directory, session: params.id })

  const open = (path: string) => {
    tabs.open(file.tab(path))
    // A failure shows the File context's own toast.
    void file.load(path)
    layout.review.open()
    dialog.close()
  }

  return (
    <Dialog title="Select file">
      <List<string>
        items={(filter) => file.searchFiles(filter)}
        key={(path) => path}
        search={{ placeholder: 'Search files', autofocus: true }}
        emptyMessage="No files found"
        onSelect={open}
      >
        {(path) => (
          <div data-component="file-row">
            <FileIcon node={{ path, type: 'file' }} />
            <span data-slot="file-row-directory">{parentPath(path)}</span>
            <span data-slot="file-row-name">{lastPathSegment(path)}</span>
          </div>
        )}
      </List>
    </Dialog>
  )
}
