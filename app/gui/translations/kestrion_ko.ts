<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en">
<context>
    <name>Kestrion</name>
    <message>
        <source>&amp;File</source>
        <translation>파일(&amp;F)</translation>
    </message>
    <message>
        <source>Project File</source>
        <translation>프로젝트 파일</translation>
    </message>
    <message>
        <source>&amp;New</source>
        <translation>새로 만들기(&amp;N)</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>열기(&amp;O)...</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>닫기(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>저장(&amp;S)</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>다른 이름으로 저장(&amp;A)...</translation>
    </message>
    <message>
        <source>Documentation</source>
        <translation>문서화</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>프로젝트</translation>
    </message>
    <message>
        <source>Network Adapter</source>
        <translation>네트워크 어댑터</translation>
    </message>
    <message>
        <source>Inquiry</source>
        <translation>견적 문의</translation>
    </message>
    <message>
        <source>Selected Network Adapter</source>
        <translation>선택한 네트워크 어댑터</translation>
    </message>
    <message>
        <source>Recent File</source>
        <translation>최근 파일</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>끝내기(&amp;X)</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>편집(&amp;E)</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>추가</translation>
    </message>
    <message>
        <source>Module</source>
        <translation>모듈</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>폴더 추가</translation>
    </message>
    <message>
        <source>Move Up</source>
        <translation>위로 이동</translation>
    </message>
    <message>
        <source>Move Down</source>
        <translation>아래로 이동</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>삭제(&amp;D)</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>이름 바꾸기</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>속성</translation>
    </message>
    <message>
        <source>Check Validation</source>
        <translation>유효성 검사</translation>
    </message>
    <message>
        <source>Reset to Factory Default</source>
        <translation>공장 초기값으로 재설정</translation>
    </message>
    <message>
        <source>Generate XDD File</source>
        <translation>XDD 파일 생성</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>보기(&amp;V)</translation>
    </message>
    <message>
        <source>View Address Map</source>
        <translation>주소 맵 보기</translation>
    </message>
    <message>
        <source>&amp;NA &amp;&amp; IO List</source>
        <translation>NA &amp;&amp; IO 목록(&amp;N)</translation>
    </message>
    <message>
        <source>&amp;Project Window</source>
        <translation>프로젝트 창(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Log Message</source>
        <translation>로그 메시지(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;Toolbar</source>
        <translation>도구 모음(&amp;T)</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>도구 모음</translation>
    </message>
    <message>
        <source>&amp;Status Bar</source>
        <translation>상태 표시줄(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Online</source>
        <translation>온라인(&amp;O)</translation>
    </message>
    <message>
        <source>Automatic Scan</source>
        <translation>자동 스캔</translation>
    </message>
    <message>
        <source>Compare with Offline (NA)</source>
        <translation>오프라인과 비교 (NA)</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>다운로드</translation>
    </message>
    <message>
        <source>Upload</source>
        <translation>업로드</translation>
    </message>
    <message>
        <source>Reset Parameter</source>
        <translation>파라미터 초기화</translation>
    </message>
    <message>
        <source>Copy to Project</source>
        <translation>프로젝트로 복사</translation>
    </message>
    <message>
        <source>Special Commands (NA)</source>
        <translation>특수 명령 (NA)</translation>
    </message>
    <message>
        <source>Start Monitoring</source>
        <translation>모니터링 시작</translation>
    </message>
    <message>
        <source>Stop Monitoring</source>
        <translation>모니터링 중지</translation>
    </message>
    <message>
        <source>O&amp;ptions</source>
        <translation>옵션(&amp;P)</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>환경 설정</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>도구(&amp;T)</translation>
    </message>
    <message>
        <source>Bootp Server</source>
        <translation>Bootp 서버</translation>
    </message>
    <message>
        <source>Protocol Messenger</source>
        <translation>프로토콜 메신저</translation>
    </message>
    <message>
        <source>Modbus</source>
        <translation>Modbus</translation>
    </message>
    <message>
        <source>ZT-4421 Position Table Setting Helper</source>
        <translation>ZT-4421 위치 테이블 설정 도우미</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>도움말(&amp;H)</translation>
    </message>
    <message>
        <source>Kestrion...</source>
        <translation>Kestrion...</translation>
    </message>
    <message>
        <source>Varnex Technical Data</source>
        <translation>Varnex 기술 자료</translation>
    </message>
    <message>
        <source>&amp;About Kestrion...</source>
        <translation>Kestrion 정보(&amp;A)...</translation>
    </message>
    <message>
        <source>Project Window</source>
        <translation>프로젝트 창</translation>
    </message>
    <message>
        <source>NA &amp; IO List</source>
        <translation>NA &amp; IO 목록</translation>
    </message>
    <message>
        <source>Products</source>
        <translation>제품</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>준비</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>오프라인</translation>
    </message>
    <message>
        <source>Online: %1 of %2 adapters communicate</source>
        <translation>온라인: 어댑터 %2개 중 %1개 통신 중</translation>
    </message>
    <message>
        <source>Communicating....</source>
        <translation>통신 중....</translation>
    </message>
    <message>
        <source>Starting...</source>
        <translation>시작 중...</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>이미지</translation>
    </message>
    <message>
        <source>Process Image</source>
        <translation>프로세스 이미지</translation>
    </message>
    <message>
        <source>Parameter</source>
        <translation>파라미터</translation>
    </message>
    <message>
        <source>Address Map</source>
        <translation>주소 맵</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>설명</translation>
    </message>
    <message>
        <source>Log Message</source>
        <translation>로그 메시지</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>날짜</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>시간</translation>
    </message>
    <message>
        <source>From</source>
        <translation>출처</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>메시지</translation>
    </message>
    <message>
        <source>All</source>
        <translation>전체</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>에러</translation>
    </message>
    <message>
        <source>General</source>
        <translation>일반</translation>
    </message>
    <message>
        <source>Communication</source>
        <translation>통신</translation>
    </message>
    <message>
        <source>Developer</source>
        <translation>개발자</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>출력</translation>
    </message>
    <message>
        <source>Save Log</source>
        <translation>로그 저장</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>로그 지우기</translation>
    </message>
    <message>
        <source>Config</source>
        <translation>환경 설정</translation>
    </message>
    <message>
        <source>Property Name</source>
        <translation>속성 이름</translation>
    </message>
    <message>
        <source>Setting Value</source>
        <translation>설정값</translation>
    </message>
    <message>
        <source>Project Default Folder</source>
        <translation>프로젝트 기본 폴더</translation>
    </message>
    <message>
        <source>No</source>
        <translation>번호</translation>
    </message>
    <message>
        <source>Quantity</source>
        <translation>수량</translation>
    </message>
    <message>
        <source>Model Name</source>
        <translation>모델명</translation>
    </message>
    <message>
        <source>Part No.</source>
        <translation>부품 번호</translation>
    </message>
    <message>
        <source>Save to file</source>
        <translation>파일로 저장</translation>
    </message>
    <message>
        <source>Show Technical Data</source>
        <translation>기술 자료 보기</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source>Validation Result</source>
        <translation>유효성 검사 결과</translation>
    </message>
    <message>
        <source>Target:</source>
        <translation>대상:</translation>
    </message>
    <message>
        <source>Result:</source>
        <translation>결과:</translation>
    </message>
    <message>
        <source>Module/Error Category</source>
        <translation>모듈/에러 분류</translation>
    </message>
    <message>
        <source>Error#</source>
        <translation>에러 번호</translation>
    </message>
    <message>
        <source>Error &amp; Measure</source>
        <translation>에러 및 조치</translation>
    </message>
    <message>
        <source>Selected</source>
        <translation>선택 항목</translation>
    </message>
    <message>
        <source>Error Message Help</source>
        <translation>에러 메시지 도움말</translation>
    </message>
    <message>
        <source>Old</source>
        <translation>이전</translation>
    </message>
    <message>
        <source>New</source>
        <translation>새 이름</translation>
    </message>
    <message>
        <source>Target: %1</source>
        <translation>대상: %1</translation>
    </message>
    <message>
        <source>Selected node only</source>
        <translation>선택한 노드만</translation>
    </message>
    <message>
        <source>Network adapter with all its modules</source>
        <translation>네트워크 어댑터와 모든 모듈</translation>
    </message>
    <message>
        <source>Add Network Adapter</source>
        <translation>네트워크 어댑터 추가</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>설명</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>제목</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP 주소</translation>
    </message>
    <message>
        <source>COM Port</source>
        <translation>COM 포트</translation>
    </message>
    <message>
        <source>Serial Setting</source>
        <translation>직렬 설정</translation>
    </message>
    <message>
        <source>Node Address</source>
        <translation>노드 주소</translation>
    </message>
    <message>
        <source>Serial Communication Setting</source>
        <translation>직렬 통신 설정</translation>
    </message>
    <message>
        <source>Baud Rate</source>
        <translation>통신 속도</translation>
    </message>
    <message>
        <source>Data Bits</source>
        <translation>데이터 비트</translation>
    </message>
    <message>
        <source>Parity</source>
        <translation>패리티</translation>
    </message>
    <message>
        <source>Stop Bits</source>
        <translation>정지 비트</translation>
    </message>
    <message>
        <source>None</source>
        <translation>사용 안 함</translation>
    </message>
    <message>
        <source>Odd</source>
        <translation>홀수</translation>
    </message>
    <message>
        <source>Even</source>
        <translation>짝수</translation>
    </message>
    <message>
        <source>Add IO Modules</source>
        <translation>IO 모듈 추가</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>제거</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>위로</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>아래로</translation>
    </message>
    <message>
        <source>Item</source>
        <translation>항목</translation>
    </message>
    <message>
        <source>Allowed value</source>
        <translation>허용 값</translation>
    </message>
    <message>
        <source>Reset to factory default</source>
        <translation>공장 초기값으로 재설정</translation>
    </message>
    <message>
        <source>Channel Name</source>
        <translation>채널 이름</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>유형</translation>
    </message>
    <message>
        <source>Project Value</source>
        <translation>프로젝트 값</translation>
    </message>
    <message>
        <source>Online Value</source>
        <translation>온라인 값</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>단위</translation>
    </message>
    <message>
        <source>Parameter Name</source>
        <translation>파라미터 이름</translation>
    </message>
    <message>
        <source>Trend</source>
        <translation>트렌드</translation>
    </message>
    <message>
        <source>Plot the online values of the selected channels over time</source>
        <translation>선택한 채널의 온라인 값을 시간에 따라 그립니다</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>일시 정지</translation>
    </message>
    <message>
        <source>Autoscale</source>
        <translation>자동 스케일</translation>
    </message>
    <message>
        <source>Export CSV...</source>
        <translation>CSV 내보내기...</translation>
    </message>
    <message>
        <source>Time window:</source>
        <translation>시간 범위:</translation>
    </message>
    <message>
        <source>Time (s)</source>
        <translation>시간 (s)</translation>
    </message>
    <message>
        <source>The samples cannot be saved in %1: %2</source>
        <translation>샘플을 %1에 저장할 수 없습니다: %2</translation>
    </message>
    <message>
        <source>Select one or more analog or digital channel rows to plot.</source>
        <translation>그래프로 그릴 아날로그 또는 디지털 채널 행을 하나 이상 선택하십시오.</translation>
    </message>
</context>
</TS>
