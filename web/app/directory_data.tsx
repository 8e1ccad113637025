// The Data context of one working directory: its synchronized store, and answers to permissions and
// questions sent through the global client.
import { useNavigate } from '@solidjs/router'
import type { JSX } from 'solid-js'
import { useGlobalSDK, useSync } from '../client/contexts'
import { DataProvider } from '../session/data'

export function DirectoryData(props: { directory: () => string; children?: JSX.Element }): JSX.Element {
  const sync = useSync()
  const client = useGlobalSDK().client
  const navigate = useNavigate()
  return (
    <DataProvider
      data={sync.data}
      directory={props.directory()}
      onPermissionRespond={(input) => client.permission.respond(input)}
      onQuestionReply={(input) => client.question.reply(input)}
      onQuestionReject={(input) => client.question.reject(input)}
      onNavigateToSession={(sessionID) => navigate(`/session/${sessionID}`)}
    >
      {props.children}
    </DataProvider>
  )
}
